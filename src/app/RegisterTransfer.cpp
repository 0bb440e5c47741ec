#include "app/RegisterTransfer.h"

#include <optional>

#include "model/AnswerDecoding.h"

namespace orvex {

namespace {

void queueBlock(Link& link, Block block, const ParamTable& t, int cam) {
    for (const RegisterWrite& w : BlockWrites(block, t, cam))
        QueueRegisterWrite(link, w);
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Two hex digits as their byte, or nothing.
std::optional<quint8> hexByte(const QString& s) {
    if (s.size() != 2)
        return std::nullopt;
    const int hi = hexDigit(s.at(0));
    const int lo = hexDigit(s.at(1));
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return static_cast<quint8>(hi * 16 + lo);
}

}  // namespace

std::optional<RegisterAnswer> AnswerFromText(const QString& group, const QString& address,
                                             std::initializer_list<const QString*> data) {
    const std::optional<quint8> g = hexByte(group);
    const std::optional<quint8> a = hexByte(address);
    if (!g || !a)
        return std::nullopt;
    RegisterAnswer answer;
    answer.group = *g;
    answer.address = *a;
    for (const QString* d : data) {
        const std::optional<quint8> b = hexByte(*d);
        if (!b)
            break;
        answer.data.append(static_cast<char>(*b));
    }
    return answer;
}

void QueueRegisterWrite(Link& link, const RegisterWrite& w) {
    switch (w.kind) {
        case RegisterWrite::Bits:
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

bool ApplySwitchReplyText(ParamTable& t, int cam, const QString& group, const QString& address,
                          const QString& data1) {
    const std::optional<RegisterAnswer> a = AnswerFromText(group, address, {&data1});
    return a && ApplySwitchReply(t, cam, *a);
}

bool ApplyValueReplyText(ParamTable& t, int cam, const QString& group, const QString& address,
                         const QString& data1, const QString& data2) {
    const std::optional<RegisterAnswer> a = AnswerFromText(group, address, {&data1, &data2});
    return a && ApplyValueReply(t, cam, *a);
}

}  // namespace orvex
