#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/RegisterTransfer.h"
#include "link/Link.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"
#include "model/AnswerDecoding.h"
#include "model/ParamTable.h"
#include "support/ScriptedPrompter.h"

namespace orvex::fuzz {

// Boxes close at once (OK): the link's hold-and-resume path runs as it does on screen.
struct NoBoxes : test::ScriptedPrompter {
    int noAcknowledge() const {
        return static_cast<int>(texts().count(QStringLiteral("No Acknowledge")));
    }
};

// The panel's answer decoders on a real table, fed the link's typed answers.
class TableDecoder {
public:
    explicit TableDecoder(ParamTable& t) : t_(t) {}
    void take(const LinkAnswer& taken) {
        RegisterAnswer a;
        a.group = taken.answer.group;
        a.address = taken.answer.address;
        a.data = taken.answer.data;
        if (!ApplySwitchReply(t_, cam, a))
            ApplyValueReply(t_, cam, a);
    }
    int cam = 0;

private:
    ParamTable& t_;
};

// A port that hands out whatever the current tick was given.
class ChunkPort : public SerialPort {
public:
    int open(const QString&, int, int) override { return 0; }
    int close() override { return 0; }
    bool isOpen() const override { return true; }
    int flush(int) override { return 0; }
    int setState(const LineSettings&) override { return 0; }
    int setDtr(bool) override { return 0; }
    int read(char* buffer, int maxBytes) override {
        const int n = static_cast<int>(std::min<qsizetype>(pending.size(), maxBytes));
        std::copy(pending.begin(), pending.begin() + n, buffer);
        pending.remove(0, n);
        return readError ? -1 : n;
    }
    int write(const QByteArray& b) override {
        written += b.size();
        if (camera && b.size() > 1)
            answer(b);
        return static_cast<int>(b.size());
    }
    quint16 takeErrorWord() override { return 0; }
    QString failureDetail() const override { return QString(); }

    QByteArray pending;
    bool readError = false;
    qint64 written = 0;
    // A camera at the far end that acknowledges every frame and answers every read request.
    bool camera = false;
    QList<QByteArray> frames;

private:
    void answer(const QByteArray& frame) {
        frames << frame;
        pending.append(ACK);
        const int group = frame.size() > 2 ? static_cast<quint8>(frame.at(2)) : 0;
        if (frame.at(1) == 2 && (group == 0x23 || group == 0x2B || group == 0x33)) {
            QByteArray body;
            body.append(static_cast<char>(group - 1));
            body.append(frame.at(3));
            body.append(QByteArray(2, '\0'));
            pending.append(BuildFrame(FrameTarget{}, body));
        }
    }
};

// The link as the panel runs it in the standard mode, with a few requests waiting.
struct LinkRig {
    NoBoxes boxes;
    ParamTable table;
    TableDecoder decoder{table};
    ChunkPort port;
    Link link{boxes};
    // The line's time moves with the ticks, so the quiet rules after a give-up run their course.
    qint64 micros = 0;

    LinkRig() {
        table.InitDefaults();
        link.setClock([this] { return micros; });
        link.setPort(&port);
        LinkEvents events;
        events.answer = [this](const LinkAnswer& a) { decoder.take(a); };
        link.setEvents(std::move(events));
        link.ackWaitTick();
        link.answerWaitTick();
        link.QueueReadFrame(0x33, 0x18);
        link.QueueWriteFrame(0x30, 0x1A, 5, 0);
        link.QueueReadFrame(0x2B, 0x01);
    }

    // One tick with these bytes on the line, and the time-out ticks now and then. Some
    // controls take the bytes as they arrive and send on completion instead of by the tick.
    void tick(const QByteArray& bytes, std::uint8_t control) {
        micros += kTimer1Ms * 1000;
        port.pending += bytes;
        port.readError = (control & 0x0F) == 0x0F;
        if ((control & 0xC0) == 0x40) {
            link.receive();
            link.housekeeping();
            if (link.readyToSend())
                link.sendHead();
        } else {
            link.tick();
        }
        if (control & 0x10)
            link.ackWaitTick();
        if (control & 0x20)
            link.answerWaitTick();
        if ((control & 0xC0) == 0xC0)
            link.QueueReadFrame(0x23, 0x04);
        // The queue never runs dry, so every reply path stays reachable.
        if (link.queueLength() == 0)
            link.QueueReadFrame(0x33, 0x2E);
    }

    // After whatever the line brought, a good frame still goes out and is acknowledged by a
    // camera that answers everything, within a bound made of the longest waits (answer and
    // acknowledgement), the stale-frame rule, the bytes still waiting and the queue ahead of
    // it. A stall is a finding.
    void checkLiveness() {
        port.readError = false;
        port.camera = true;
        const QByteArray probe = BuildFrame(FrameTarget{}, WriteBody(0x30, 0x2E, 0x5A, 0));
        link.setMergeWrites(false);
        link.QueueWriteFrame(0x30, 0x2E, 0x5A, 0);
        // The longest waits, the stale-frame rule for the probe and two more tries, the bytes
        // still waiting and the queue ahead.
        // A step is a tick of Timer2; each try may also wait out the quiet rules of a give-up.
        const int quiet = (kLateReplyGuardCapMs + kLateReplyQuietMs) / kTimer2Ms;
        const int bound =
            kAnswerTimeoutTicks + 3 * (kAckTimeoutTicks + kStalePartialTicks + quiet) +
            static_cast<int>(port.pending.size() / kReadChunk) + 3 * link.queueLength();
        int refused = boxes.noAcknowledge();
        for (int step = 0; step < bound; ++step) {
            micros += kTimer2Ms * 1000;
            link.tick();
            link.ackWaitTick();
            link.answerWaitTick();
            const QList<QueuedFrame>& waiting = link.queue().frames();
            if (std::any_of(waiting.begin(), waiting.end(),
                            [&](const QueuedFrame& f) { return f.bytes == probe; }))
                continue;
            if (port.frames.contains(probe) && boxes.noAcknowledge() == refused)
                return;
            // Its ACK was lost in the noise still on the line: the operator tries again.
            refused = boxes.noAcknowledge();
            link.QueueWriteFrame(0x30, 0x2E, 0x5A, 0);
        }
        std::fprintf(stderr,
                     "liveness: the probe frame was not acknowledged within %d steps "
                     "(ACK wait %d, answer wait %d, %d queued, %d bytes buffered)\n",
                     bound, link.ackWait(), link.answerWait(), static_cast<int>(link.queueLength()),
                     static_cast<int>(link.buffered()));
        std::abort();
    }
};

}  // namespace orvex::fuzz
