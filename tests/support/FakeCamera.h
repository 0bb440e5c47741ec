#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>

#include "link/Frames.h"
#include "link/Link.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ManualClock.h"

namespace orvex::test {

// A camera of the standard 2-way unit at the far end of the fake port. It keeps its own
// registers, applies every write it receives, acknowledges every frame and answers read
// requests from its registers. Call respond() after each tick of the panel.
class FakeCamera {
public:
    explicit FakeCamera(FakeSerialPort& port) : port_(port) {}

    // Bit-field registers by write group (20h, 28h) and address.
    QMap<int, quint8> bits;
    // Value registers (group 30h) by address: the two data bytes.
    QMap<int, QByteArray> values;
    // Result codes of the automatic set-up, by operation (10h, 20h, 30h); none: no answer.
    QMap<int, quint8> autoResults;
    QByteArray title;
    int stores = 0;
    // Every frame the camera received, as text.
    QStringList received;

    static int key(int group, int address) { return group << 8 | address; }
    quint8 bitsAt(int group, int address) const { return bits.value(key(group, address)); }

    void respond() {
        while (seen_ < port_.written.size()) {
            const QByteArray w = port_.written.at(seen_++);
            if (w.size() > 1)  // single bytes are the panel's own ACK and NAK
                handle(w);
        }
    }

private:
    static QByteArray answer(QByteArray body) { return BuildFrame(FrameTarget{}, body); }

    void handle(const QByteArray& frame) {
        received << FrameText(frame);
        const QByteArray body = frame.mid(2, static_cast<quint8>(frame.at(1)));
        QByteArray reply(1, ACK);
        const int group = static_cast<quint8>(body.at(0));
        const int address = body.size() > 1 ? static_cast<quint8>(body.at(1)) : -1;
        auto head = [&](int answerGroup) {
            QByteArray b;
            b.append(static_cast<char>(answerGroup));
            b.append(static_cast<char>(address));
            return b;
        };
        if (body.size() == 1 && group == StoreCommandByte) {
            ++stores;
        } else if ((group == 0x20 || group == 0x28) && body.size() == 4) {
            // The mask names the bits the register keeps.
            const quint8 data = static_cast<quint8>(body.at(2));
            const quint8 keep = static_cast<quint8>(body.at(3));
            quint8& reg = bits[key(group, address)];
            reg = static_cast<quint8>((reg & keep) | (data & ~keep));
        } else if (group == 0x30 && body.size() == 4) {
            values[address] = body.mid(2, 2);
        } else if (group == 0x48) {
            title = body.mid(2, body.size() - 3);
        } else if ((group == 0x23 || group == 0x2B) && body.size() == 2) {
            reply += answer(head(group - 1) + QByteArray(1, char(bitsAt(group - 3, address))));
        } else if (group == 0x33 && body.size() == 2) {
            reply += answer(head(0x32) + values.value(address, QByteArray(2, '\0')));
        } else if (group == 0x40 && autoResults.contains(address)) {
            reply += answer(head(0x40) + QByteArray(1, char(autoResults.value(address))));
        }
        port_.feed(reply);
    }

    FakeSerialPort& port_;
    int seen_ = 0;
};

// The link right after start-up waits one tick of each time-out timer before it sends.
inline void PastStartUpWait(Link& link) {
    link.ackWaitTick();
    link.answerWaitTick();
}

// Ticks the link against the camera until nothing is waiting or awaited. With the link's
// clock given, each tick is 40 ms of it, so the quiet rules after a give-up run their course.
inline void RunUntilIdle(Link& link, FakeCamera& camera, ManualClock* clock = nullptr,
                         int maxTicks = 500) {
    for (int i = 0; i < maxTicks; ++i) {
        if (clock)
            clock->advanceMs(kTimer1Ms);
        link.tick();
        camera.respond();
        if (link.queue().isEmpty() && link.ackWait() == -1 && link.answerWait() == -1)
            return;
    }
}

}  // namespace orvex::test
