/*
 * Turns register writes and read requests into frames queued on a Link. The block transfers and
 * the single field write both end in QueueRegisterWrite(), which picks the frame by the write's
 * kind, while read requests go to the link directly. The registers and their order come from the
 * register map's functions.
 */
#include "app/RegisterTransfer.h"

#include <optional>

#include "model/AnswerDecoding.h"

namespace orvex {

namespace {

void queueBlock(Link& link, Block block, const ParamTable& t, int cam) {
    for (const RegisterWrite& w : BlockWrites(block, t, cam))
        QueueRegisterWrite(link, w);
}

}  // namespace

void QueueRegisterWrite(Link& link, const RegisterWrite& w) {
    switch (w.kind) {
        case RegisterWrite::Bits:
            // Here data2 follows a constant 0, whereas a Word passes data1 and data2 side by side.
            link.QueueBitsFrame(w.group, w.address, w.data1, 0, w.data2);
            break;
        case RegisterWrite::Word:
            link.QueueWriteFrame(w.group, w.address, w.data1, w.data2);
            break;
        case RegisterWrite::Text:
            link.QueueTextFrame(w.group, w.address, w.text);
            break;
    }
}

void RequestAllSettings(Link& link) {
    for (const RegisterRead& r : BlockReadRequests())
        link.QueueReadFrame(r.group, r.address);
}

void SendMainSettings(Link& link, const ParamTable& t, int cam) {
    queueBlock(link, Block::Main, t, cam);
}

void SendSub1Settings(Link& link, const ParamTable& t, int cam) {
    queueBlock(link, Block::Sub1, t, cam);
}

void SendSub2Settings(Link& link, const ParamTable& t, int cam) {
    queueBlock(link, Block::Sub2, t, cam);
}

bool QueueFieldWrite(Link& link, const ParamTable& t, int cam, EntryRef entry) {
    const std::optional<RegisterWrite> w = FieldWrite(entry, t, cam);
    if (!w)
        return false;
    QueueRegisterWrite(link, *w);
    return true;
}

}  // namespace orvex
