/*
 * Drives the link against a fake port and a manual clock, tick by tick, and checks what goes out,
 * what is acknowledged and what the operator is shown. A queued frame stays at the head until an
 * ACK releases it, a NAK or read error repeats it, or the ack wait runs out; an acknowledged read
 * request then holds the line until its answer comes or times out. Rig turns the three timers by
 * hand, and LateReplyScript does so per millisecond for replies that may belong to an earlier
 * frame. Both waits count down in ticks: 0 is the start-up state, which blocks sending, and -1
 * means nothing is awaited.
 */
#include <QtTest>

#include "link/Frames.h"
#include "link/Link.h"
#include "link/LinkLogging.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

using test::hex;

// An answer frame as the camera sends it: the standard layout.
QByteArray answer(const char* body) {
    // The default target gives the plain form, without ID or leading 06h. The acknowledgement that
    // precedes an answer is not part of it; tests put kAck in front.
    return BuildFrame(FrameTarget{}, hex(body));
}

// The typed answers the link hands over, as text: "switch 22 04 06", "value 32 2B F6 00",
// "auto 10 01" (the bytes an answer lacks are left empty).
struct RecordingDecoder {
    // An answer may be shorter than its usual two data bytes, so an index past the end gives an
    // empty text.
    static QString byte(const QByteArray& data, int i) {
        return i < data.size() ? QString::asprintf("%02X", quint8(data.at(i))) : QString();
    }
    void answer(const LinkAnswer& taken) {
        const CameraAnswer& a = taken.answer;
        const QString head = QString::asprintf("%02X %02X", a.group, a.address);
        // Group 32h answers carry a value in two bytes; for the other groups here one byte is
        // recorded.
        if (a.group == 0x32)
            calls << QStringLiteral("value %1 %2 %3").arg(head, byte(a.data, 0), byte(a.data, 1));
        else
            calls << QStringLiteral("switch %1 %2").arg(head, byte(a.data, 0));
    }
    void autoResult(const AutoSetupAnswer& r) {
        calls << QStringLiteral("auto %1 %2")
                     .arg(QString::asprintf("%02X", r.operation),
                          r.hasCode ? QString::asprintf("%02X", r.code) : QString());
    }
    QStringList calls;
};

// A 2-way link on a fake port, past the start-up wait.
struct Rig {
    test::FakeSerialPort port;
    test::ScriptedPrompter prompter;
    RecordingDecoder decoder;
    FrameForm form = FrameForm::Plain;
    Link link{prompter};
    test::ManualClock clock;
    QStringList sent, received;

    // A link begins with both waits at 0 and sends nothing in 2-way form. One tick of each wait
    // timer takes them to -1; with started false a test sees the start-up state itself.
    explicit Rig(FrameForm f = FrameForm::Plain, bool started = true) : form(f) {
        port.setOpen(true);
        link.setClock(clock.fn());
        link.setPort(&port);
        setEvents(LinkEvents{});
        // The provider reads form when it is called, so a test can switch the form between two
        // queued frames.
        link.setTargetProvider([this] { return FrameTarget{form, QString()}; });
        link.setSendMonitor([this](const QByteArray& b) { sent << MonitorText(b); });
        link.setRecvMonitor([this](const QByteArray& b) { received << MonitorText(b); });
        if (started) {
            link.ackWaitTick();
            link.answerWaitTick();
        }
    }
    // The link's events, with the answers going to the recording decoder.
    void setEvents(LinkEvents e) {
        e.answer = [this](const LinkAnswer& a) { decoder.answer(a); };
        e.autoSetupAnswer = [this](const AutoSetupAnswer& r, const FrameIntent&) {
            decoder.autoResult(r);
        };
        link.setEvents(std::move(e));
    }
    // One tick of Timer1: 40 ms of the line's time pass, then it reads, handles and sends.
    void tick(const QByteArray& chunk = QByteArray()) {
        // Time moves before the bytes arrive. A reply fed to the tick after a send is therefore 40
        // ms old, late enough to count as the reply to that frame.
        clock.advanceMs(kTimer1Ms);
        if (!chunk.isEmpty())
            port.feed(chunk);
        link.tick();
    }
    // Ticks until ms have passed.
    void pass(int ms) {
        // Rounds up to whole ticks: pass(100) runs three of them, 120 ms. The two wait timers are
        // not turned, so no time-out box can come from here.
        for (int t = 0; t < ms; t += kTimer1Ms)
            tick();
    }
};

const QByteArray kAck(1, ACK);
const QByteArray kNak(1, NAK);

}  // namespace

// Runs a script against a 2-way link sent on completion, on the line's own time: frames A, B
// and C (writes of 30/18, 30/1A, 30/21) are queued, the owner sends the head as soon as the link
// allows, and Timer2 ticks every 100 ms. Steps: "+N" lets N ms pass; "ack" and "nak" are the
// camera's reply arriving; "read-error" a failed read; "reopen" the line coming back. Gives the
// frames sent and the frames acknowledged, by letter.
struct LateReplyScript {
    Rig rig;
    QString sent, acked;
    // Runs on across steps, so Timer2 keeps its 100 ms rhythm however the script cuts up the time.
    // A sent at 0 ms is given up exactly at 1000 ms.
    qint64 elapsedMs = 0;

    // Byte 3 of a plain frame is the register address, after STX, LEN and group.
    static QChar letter(const QByteArray& frame) {
        switch (static_cast<quint8>(frame.at(3))) {
            case 0x18:
                return 'A';
            case 0x1A:
                return 'B';
            default:
                return 'C';
        }
    }
    void sendWhenReady() {
        if (rig.link.readyToSend())
            rig.link.sendHead();
    }
    void run(const QString& script) {
        LinkEvents e;
        // A repeated frame is reported as sent again, so its letter appears twice: "AAB" means A
        // went out two times.
        e.exchange = [&](const LinkExchange& step) {
            if (step.kind == LinkExchange::Sent)
                sent += letter(step.bytes);
            if (step.kind == LinkExchange::Acked)
                acked += letter(step.bytes);
        };
        rig.setEvents(e);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.link.QueueWriteFrame(0x30, 0x21, 3, 0);
        sendWhenReady();
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith('+')) {
                // One millisecond at a time, so that a frame goes out in the very millisecond the
                // link allows it. Time-outs run before settle(), which decides on a reply held
                // back until the line is quiet, and sending comes last because either may free the
                // line.
                for (int ms = step.mid(1).toInt(); ms > 0; --ms) {
                    rig.clock.advanceMs(1);
                    if (++elapsedMs % kTimer2Ms == 0)
                        rig.link.ackWaitTick();
                    rig.link.settle();
                    sendWhenReady();
                }
            } else if (step == QLatin1String("ack") || step == QLatin1String("nak")) {
                // A reply arrives at the current moment; no time passes in this step. "+9 ack +9
                // nak" thus puts exactly 9 ms between the two.
                rig.port.feed(step == QLatin1String("ack") ? kAck : kNak);
                rig.link.receive();
                sendWhenReady();
            } else if (step == QLatin1String("read-error")) {
                rig.port.feedReadError();
                rig.link.receive();
                sendWhenReady();
            } else if (step == QLatin1String("reopen")) {
                // Nothing is sent here: the line must be quiet first, so the frame goes again
                // during a later "+N" step.
                rig.link.resumeAfterReopen();
            }
        }
    }
};

class LinkTest : public QObject {
    Q_OBJECT
private slots:
    void startup_firstTimerTicksOpenTheLink() {
        Rig rig(FrameForm::Plain, false);
        // Queued before either timer has run. The waits are released one after the other, and one
        // of them at 0 is enough to keep the frame back.
        rig.link.QueueWriteFrame(0x30, 0x18, 5, 0);
        QCOMPARE(rig.link.ackWait(), 0);
        QCOMPARE(rig.link.answerWait(), 0);
        rig.tick();
        QVERIFY(rig.port.frames().isEmpty());
        rig.link.ackWaitTick();  // 0 -> -1, no message
        rig.tick();
        QVERIFY(rig.port.frames().isEmpty());
        rig.link.answerWaitTick();
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 1);
        QVERIFY(rig.prompter.boxes.isEmpty());
        QCOMPARE(rig.link.ackWait(), 10);
    }

    void ack_releasesHead_andNextFrameGoesInSameTick() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 1);
        rig.tick(kAck);
        QCOMPARE(rig.port.frames().size(), 2);
        // The frame on the line is still the head of the queue: it leaves on its ACK, not when it
        // is sent.
        QCOMPARE(rig.port.frames().at(1), rig.link.queue().head().bytes);
        QCOMPARE(rig.link.queueLength(), 1);
        rig.tick(kAck);
        // With nothing behind it the last ACK ends the ack wait at -1 and sends no more.
        QCOMPARE(rig.link.queueLength(), 0);
        QCOMPARE(rig.link.ackWait(), -1);
        QCOMPARE(rig.port.frames().size(), 2);
        QCOMPARE(rig.sent.size(), 2);
        QCOMPARE(rig.sent.at(0), MonitorText(rig.port.frames().at(0)));
    }

    void ackAndAnswerInOneChunk_decodedAndAcknowledgedInOneTick() {
        Rig rig;
        rig.link.QueueReadFrame(0x33, 0x2B);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();
        // The ACK has to be handled before the bytes after it: it releases the read request and
        // starts the answer wait, without which the answer would count as one nobody asked for.
        rig.tick(kAck + answer("32 2B F6 00"));
        QCOMPARE(rig.decoder.calls, QStringList{"value 32 2B F6 00"});
        QCOMPARE(rig.link.answerWait(), -1);
        // The panel acknowledges an answer as well; replies() holds these single bytes apart from
        // the frames.
        QCOMPARE(rig.port.replies(), kAck);
        // The write behind the read went out in the same tick.
        QCOMPARE(rig.port.frames().size(), 2);
        QCOMPARE(rig.received, QStringList{MonitorText(kAck + answer("32 2B F6 00"))});
    }

    void answerAfterAck_holdsTheNextFrameUntilItArrives() {
        Rig rig;
        rig.link.QueueReadFrame(0x23, 0x04);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();
        rig.tick(kAck);
        // The request has left the queue by now, so it is the answer wait that keeps the write
        // back for the ticks that follow.
        QCOMPARE(rig.link.answerWait(), 50);
        rig.tick();
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 1);
        rig.tick(answer("22 04 06 00"));
        QCOMPARE(rig.decoder.calls, QStringList{"switch 22 04 06"});
        QCOMPARE(rig.port.frames().size(), 2);
    }

    void splitAnswers_decodedOnceWhenComplete_data() {
        // Bytes of the answer that arrive in the first chunk. The answer has 8 bytes (STX, LEN 4,
        // four of body, two checksum), so 7 leaves just the last one outstanding.
        QTest::addColumn<int>("cut");
        QTest::newRow("after STX") << 1;
        QTest::newRow("after LEN") << 2;
        QTest::newRow("inside body") << 4;
        QTest::newRow("before last checksum byte") << 7;
    }
    void splitAnswers_decodedOnceWhenComplete() {
        QFETCH(int, cut);
        Rig rig;
        rig.link.QueueReadFrame(0x2B, 0x08);
        rig.tick();
        const QByteArray whole = kAck + answer("2A 08 12 00");
        // The 1 added to cut is for the ACK in front.
        rig.tick(whole.left(1 + cut));
        QVERIFY(rig.link.partial());
        QVERIFY(rig.decoder.calls.isEmpty());
        rig.tick(whole.mid(1 + cut));
        QCOMPARE(rig.decoder.calls, QStringList{"switch 2A 08 12"});
        QVERIFY(!rig.link.partial());
        // The bytes must be gone from the buffer once decoded; an extra tick would otherwise
        // deliver the answer a second time.
        rig.tick();
        QCOMPARE(rig.decoder.calls.size(), 1);
    }

    void strayBytes_skippedOneByOne() {
        Rig rig;
        rig.link.QueueReadFrame(0x23, 0x00);
        rig.tick();
        // Strays stand before the ACK, between it and the answer, and at the end. None of them may
        // hide the real replies or stay in the buffer.
        rig.tick(hex("01 41 42 43") + kAck + hex("FF 7E") + answer("22 00 01 00") + hex("33"));
        QCOMPARE(rig.decoder.calls, QStringList{"switch 22 00 01"});
        QCOMPARE(rig.link.queueLength(), 0);
        QCOMPARE(rig.link.buffered(), 0);
    }

    void ackWhenNoneAwaited_changesNothing() {
        Rig rig;
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.tick();
        rig.tick(kAck);  // an answer is awaited, so the write behind the read waits
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        // The head is now the unsent write. An ACK taken for it would drop a frame that was never
        // on the line, so both are ignored and the answer wait keeps its full count.
        rig.tick(kAck + kAck);
        QCOMPARE(rig.link.queueLength(), 1);
        QCOMPARE(rig.link.ackWait(), -1);
        QCOMPARE(rig.link.answerWait(), kAnswerTimeoutTicks);
        QCOMPARE(rig.port.frames().size(), 1);
    }

    void nak_repeatsTheSameFrame_withoutLimit() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 7, 0);
        rig.tick();
        // Two ticks use up part of the wait, 10 to 8, to show that a repeat starts it afresh at
        // 10.
        rig.link.ackWaitTick();
        rig.link.ackWaitTick();
        QCOMPARE(rig.link.ackWait(), 8);
        for (int i = 0; i < 5; ++i)
            rig.tick(kNak);
        // The first sending and five repeats.
        QCOMPARE(rig.port.frames().size(), 6);
        for (const QByteArray& f : rig.port.frames())
            QCOMPARE(f, rig.port.frames().first());
        QCOMPARE(rig.link.ackWait(), 10);
        rig.tick(kAck);
        QCOMPARE(rig.link.queueLength(), 0);
    }

    void ackTimeout_afterTenTicks_showsNoAcknowledge_andDropsTheFrame_data() {
        QTest::addColumn<bool>("read");
        QTest::newRow("write") << false;
        QTest::newRow("read request: its answer is not waited for") << true;
    }
    void ackTimeout_afterTenTicks_showsNoAcknowledge_andDropsTheFrame() {
        QFETCH(bool, read);
        Rig rig;
        if (read) {
            rig.link.QueueReadFrame(0x33, 0x18);
        } else {
            rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        }
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.tick();
        // Nine ticks bring the wait from 10 to 1 without a message; the tenth ends it.
        for (int i = 0; i < 9; ++i)
            rig.link.ackWaitTick();
        QVERIFY(rig.prompter.boxes.isEmpty());
        rig.link.ackWaitTick();
        QCOMPARE(rig.prompter.boxes.size(), 1);
        QCOMPARE(rig.prompter.boxes[0].text, QStringLiteral("No Acknowledge"));
        QCOMPARE(rig.prompter.boxes[0].type, Prompter::Exclamation);
        QCOMPARE(rig.prompter.boxes[0].title, QStringLiteral("Acknowledge"));
        QCOMPARE(rig.link.ackWait(), -1);
        QCOMPARE(rig.link.queueLength(), 1);
        // The answer wait starts with the ACK of a read request. This one was given up before
        // that, so no second box may follow, even after a full answer time-out's worth of ticks
        // below.
        QCOMPARE(rig.link.answerWait(), -1);
        // A late reply to the frame given up must not be taken for the next one's: the line
        // has to be quiet first, and then the next frame goes, read request or not.
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 1);
        rig.pass(kLateReplyGuardMs);
        QCOMPARE(rig.port.frames().size(), 2);
        for (int i = 0; i < kAnswerTimeoutTicks; ++i)
            rig.link.answerWaitTick();
        QCOMPARE(rig.prompter.texts(), QStringList{"No Acknowledge"});
    }

    // The camera did not acknowledge read request 33/18, and then its answer comes all the
    // same: taken as the answer to it, unless the camera has moved on since.
    void givenUpRead_itsAnswerIsStillTaken_data() {
        QTest::addColumn<QString>("before");  // what happens between the give-up and the answer
        QTest::addColumn<bool>("taken");
        QTest::newRow("during the quiet guard") << "" << true;
        QTest::newRow("after a write went through") << "write" << true;
        QTest::newRow("after another read request was acknowledged") << "read" << false;
        QTest::newRow("after the answer time-out") << "25s" << false;
    }
    void givenUpRead_itsAnswerIsStillTaken() {
        QFETCH(QString, before);
        QFETCH(bool, taken);
        Rig rig;
        rig.link.QueueReadFrame(0x33, 0x18);
        // The second frame is queued before the first is given up, so it is the one that goes out
        // once the guard time is over.
        if (before == QLatin1String("write"))
            rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        if (before == QLatin1String("read"))
            rig.link.QueueReadFrame(0x33, 0x1A);
        rig.tick();
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.link.ackWaitTick();
        // The other two rows have no second frame whose sending and ACK could be waited for.
        if (!before.isEmpty() && before != QLatin1String("25s")) {
            rig.pass(kLateReplyGuardMs + kTimer1Ms);
            QCOMPARE(rig.port.frames().size(), 2);
            rig.tick(kAck);
            rig.pass(kLateReplyQuietMs);  // no other reply follows: the ACK is the camera's
        }
        // Just the line's clock runs here, with no Timer3 tick, so the claim of the given-up
        // request to its answer ends by elapsed time and not by the answer wait.
        if (before == QLatin1String("25s"))
            rig.pass(kAnswerTimeoutTicks * kTimer3Ms);
        rig.tick(answer("32 18 05 00"));
        QCOMPARE(rig.decoder.calls,
                 taken ? QStringList{"value 32 18 05 00"} : QStringList{});
        // Taken or not, the frame is acknowledged, so the camera does not send it again.
        QVERIFY(rig.port.replies().endsWith(kAck));
    }

    void answerTimeout_afterFiftyTicks_showsNoAnswer_andTheQueueGoesOn() {
        Rig rig;
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.tick();
        rig.tick(kAck);
        // 49 ticks leave 1 of the 50; the box comes with the next one.
        for (int i = 0; i < 49; ++i)
            rig.link.answerWaitTick();
        QVERIFY(rig.prompter.boxes.isEmpty());
        rig.link.answerWaitTick();
        QCOMPARE(rig.prompter.boxes.size(), 1);
        QCOMPARE(rig.prompter.boxes[0].text, QStringLiteral("No Answer"));
        QCOMPARE(rig.prompter.boxes[0].type, Prompter::Exclamation);
        QCOMPARE(rig.prompter.boxes[0].title, QStringLiteral("Answer from Camera"));
        // A late answer could still be on its way, so here too the line has to be quiet before the
        // write goes.
        rig.pass(kLateReplyGuardMs);
        QCOMPARE(rig.port.frames().size(), 2);
    }

    void timeoutBox_holdsTheLinkWhileOpen() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.tick();
        for (int i = 1; i < kAckTimeoutTicks; ++i)
            rig.link.ackWaitTick();
        // Starts at a value that cannot come from a count, so the check below also proves that the
        // callback ran.
        int framesDuringBox = -1;
        rig.prompter.whileOpen = [&] {
            // The toolkit keeps dispatching timer events while the box is open.
            rig.port.feed(kAck);
            // Twenty rounds are twice the ack time-out. Without the hold they would send the
            // second frame, or open another box inside this one.
            for (int i = 0; i < 20; ++i) {
                rig.link.tick();
                rig.link.ackWaitTick();
                rig.link.answerWaitTick();
            }
            framesDuringBox = static_cast<int>(rig.port.frames().size());
            QVERIFY(rig.link.held());
        };
        // The call does not return until the box is closed: whileOpen runs inside it.
        rig.link.ackWaitTick();
        QCOMPARE(framesDuringBox, 1);
        QCOMPARE(rig.prompter.boxes.size(), 1);
        // Exactly the timed-out frame was dropped, once; the second is next.
        QCOMPARE(rig.link.queueLength(), 1);
        QVERIFY(!rig.link.held());
        // Later boxes must not run the callback again, as it refers to this test's locals.
        rig.prompter.whileOpen = nullptr;
        rig.tick();  // the ACK fed during the box is late and changes nothing
        QCOMPARE(rig.link.queueLength(), 1);
        QCOMPARE(rig.port.frames().size(), 1);
        rig.pass(kLateReplyGuardMs);
        QCOMPARE(rig.port.frames().size(), 2);
    }

    // With a box event the link never waits for its boxes: each says what it is about, and
    // the line goes on while it is open.
    void boxEvent_namesTheFramesCameraAndBlock_andTheLineGoesOn() {
        Rig rig;
        QList<LinkBox> boxes;
        LinkEvents e;
        e.box = [&](const LinkBox& b) {
            QVERIFY(!rig.link.held());
            boxes << b;
        };
        rig.setEvents(std::move(e));
        // The first member of the intent is the camera number that the box later names. The write
        // of 30/21 below has no intent and stands outside the block.
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0, FrameIntent{4, {}, 0});
        const int block = rig.link.openBlock();
        rig.link.QueueReadFrame(0x33, 0x1A, FrameIntent{5, {}, 0});
        rig.link.closeBlock();
        rig.link.QueueWriteFrame(0x30, 0x21, 3, 0);
        rig.tick();
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.link.ackWaitTick();
        rig.pass(kLateReplyGuardMs + kTimer1Ms);
        rig.tick(kAck);  // the read request is taken; its answer never comes
        rig.pass(kLateReplyQuietMs);
        for (int i = 0; i < kAnswerTimeoutTicks; ++i)
            rig.link.answerWaitTick();
        // Set just before the third frame goes, so that its write fails and shows the port error
        // box. That box names no camera, hence -1.
        rig.port.failWrites = true;
        rig.port.errorWord = 0x0008;
        rig.pass(kLateReplyGuardMs + kTimer1Ms);
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0].text, QStringLiteral("No Acknowledge"));
        QCOMPARE(boxes[0].title, QStringLiteral("Acknowledge"));
        QCOMPARE(boxes[0].camera, 4);
        // 0 stands for a frame queued outside a block.
        QCOMPARE(boxes[0].block, 0);
        QCOMPARE(boxes[1].text, QStringLiteral("No Answer"));
        QCOMPARE(boxes[1].title, QStringLiteral("Answer from Camera"));
        QCOMPARE(boxes[1].camera, 5);
        QCOMPARE(boxes[1].block, block);
        QCOMPARE(boxes[2].text, QStringLiteral("フレーミナグエラーを検出\r\n"));
        QCOMPARE(boxes[2].type, Prompter::Plain);
        QCOMPARE(boxes[2].camera, -1);
        QVERIFY(rig.prompter.boxes.isEmpty());
        // The write that failed is counted too: it was handed to the port.
        QCOMPARE(rig.port.frames().size(), 3);
    }

    void badAnswerChecksum_isRefusedWithNak_andRestartsTheAnswerWait() {
        Rig rig;
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.tick();
        rig.tick(kAck);
        rig.link.answerWaitTick();
        QByteArray bad = answer("32 18 05 00");
        // Flips one bit of the last checksum byte, leaving length and body intact, so the checksum
        // alone can be what is wrong.
        bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x01);
        rig.tick(bad);
        QVERIFY(rig.decoder.calls.isEmpty());
        QCOMPARE(rig.port.replies(), kNak);
        // One tick had brought the wait down to 49. The refusal asks for the answer again and
        // gives it the full time; the request stays awaited, so the good copy is taken.
        QCOMPARE(rig.link.answerWait(), 50);
        rig.tick(answer("32 18 05 00"));
        QCOMPARE(rig.decoder.calls, QStringList{"value 32 18 05 00"});
        QCOMPARE(rig.port.replies(), kNak + kAck);
    }

    void answerBodies_shorterOrLongerThanFour_areAcknowledgedAndDecodedFromWhatTheyHave() {
        Rig rig;
        rig.link.QueueReadFrame(0x23, 0x04);
        rig.link.QueueReadFrame(0x33, 0x33);
        rig.link.QueueReadFrame(0x40, 0x10);
        rig.tick();
        // Each chunk ends the exchange before it, so the next request goes out in the same tick
        // and its ACK can lead the next chunk.
        rig.tick(kAck + answer("22 04"));
        rig.tick(kAck + answer("32 33 81 40 99 98"));
        rig.tick(kAck + answer("40 10"));
        rig.tick(answer(""));  // nothing awaited: acknowledged, taken nowhere
        QCOMPARE(rig.decoder.calls,
                 (QStringList{"switch 22 04 ", "value 32 33 81 40", "auto 10 "}));
        QCOMPARE(rig.port.replies(), QByteArray(4, ACK));
    }

    // An answer is taken when it answers the request awaited; any other good answer frame (a
    // late one of a request given up, or one nobody asked for) is acknowledged, so the camera
    // does not send it again, and goes nowhere: it may be another register's or another
    // camera's.
    void answers_takenOnlyForTheRequestAwaited_byGroup() {
        Rig rig;
        rig.link.QueueReadFrame(0x2B, 0x01);
        rig.link.QueueReadFrame(0x40, 0x10);
        rig.link.QueueReadFrame(0x23, 0x04);
        rig.tick();
        // Takes the first answer and sends the request for 40/10. In the next chunk 22 04 comes
        // before its own request has been sent and is passed over, while 40 10 is taken.
        rig.tick(kAck + answer("2A 01 80 00"));
        rig.tick(kAck + answer("22 04 06 00") + answer("40 10 01 00"));
        // The first three answers fit nothing: two have another group, and 22 05 has the right
        // group but the wrong address.
        rig.tick(kAck + answer("12 00 00 00") + answer("3A 00 00 00") + answer("22 05 06 00") +
                 answer("22 04 06 00"));
        rig.tick(answer("2A 01 00 00"));
        QCOMPARE(rig.decoder.calls,
                 (QStringList{"switch 2A 01 80", "auto 10 01", "switch 22 04 06"}));
        // One ACK for each answer frame by chunk: 1 + 2 + 4 + 1 = 8, although three were taken.
        QCOMPARE(rig.port.replies(), QByteArray(8, ACK));
        QCOMPARE(rig.link.answerWait(), -1);
    }

    void readError_repeatsTheFrameAndRefusesThePendingAnswer() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();
        // A failed read may have lost the reply. With an acknowledgement awaited the frame is sent
        // again; with an answer awaited, as further down, a NAK asks the camera to repeat it.
        rig.port.feedReadError();
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 2);
        QCOMPARE(rig.link.ackWait(), 10);
        rig.link.QueueReadFrame(0x33, 0x18);
        // After a repeat two ACKs may be on their way, so this one is held until the line has been
        // quiet, and the read request goes after that.
        rig.tick(kAck);
        rig.pass(kLateReplyQuietMs);  // the read goes once the repeat's ACK is taken
        rig.tick(kAck);
        QCOMPARE(rig.link.answerWait(), kAnswerTimeoutTicks);
        rig.port.feedReadError();
        rig.tick();
        QCOMPARE(rig.port.replies(), kNak);
    }

    void failedWrite_showsTheErrorWordTexts_andTheFrameCountsAsSent() {
        Rig rig;
        rig.port.failWrites = true;
        // Two bits of the error word give two lines of text, and the port's own detail follows as
        // the third.
        rig.port.errorWord = 0x0001 | 0x0008;
        rig.port.detail = QStringLiteral("/dev/ttyS0: Input/output error");
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();
        QCOMPARE(rig.prompter.boxes.size(), 1);
        QCOMPARE(rig.prompter.boxes[0].text,
                 QStringLiteral("受信キューのオーバーフロー\r\nフレーミナグエラーを検出\r\n"
                                "/dev/ttyS0: Input/output error"));
        QCOMPARE(rig.prompter.boxes[0].title, QStringLiteral("Orvex Control"));
        // The ack wait runs as after a good write, so the frame ends by an ACK, a repeat or the
        // time-out like any other.
        QCOMPARE(rig.link.ackWait(), 10);
        QCOMPARE(rig.sent.size(), 1);
        // An error word of 0 shows nothing.
        rig.link.QueueWriteFrame(0x30, 0x1A, 1, 0);
        rig.tick(kAck);
        QCOMPARE(rig.prompter.boxes.size(), 1);
    }

    void oneWay_drainsOneFramePerTick_andReadsNothing() {
        // Not started: both waits are still 0, yet the frames go out, because one-way sending does
        // not look at them.
        Rig rig(FrameForm::OneWay, false);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.link.QueueStoreCommand();
        rig.link.QueueReadFrame(0x40, 0x10);
        // Two NAKs lie ready to be read. They must stay unread; taken as replies they would repeat
        // frames.
        rig.port.feed(kNak + kNak);
        for (int i = 1; i <= 4; ++i) {
            rig.tick();
            QCOMPARE(rig.port.frames().size(), i);
            QCOMPARE(rig.link.queueLength(), 4 - i);
        }
        rig.tick();
        QCOMPARE(rig.port.frames().size(), 4);
        QCOMPARE(rig.port.reads, 0);
        for (const QByteArray& f : rig.port.frames())
            QCOMPARE(f.at(0), ACK);
    }

    void queue_growsBeyondAHundredFrames_andDrainsInOrder() {
        Rig rig;
        // With merging on, the 150 writes of one register would shrink to a single frame.
        rig.link.setMergeWrites(false);
        for (int i = 0; i < 150; ++i)
            rig.link.QueueWriteFrame(0x30, 0x18, i, 0);
        QCOMPARE(rig.link.queueLength(), 150);
        // This tick sends the first frame, and each ACK then releases one and sends the next, so
        // 149 ACKs put 150 frames on the line.
        rig.tick();
        for (int i = 1; i < 150; ++i)
            rig.tick(kAck);
        QCOMPARE(rig.port.frames().size(), 150);
        for (int i = 0; i < 150; ++i)
            QCOMPARE(quint8(rig.port.frames().at(i).at(4)), quint8(i));
    }

    void dropHeadFrame_edgeCases() {
        Rig rig;
        // On an empty queue the call does nothing.
        rig.link.DropHeadFrame();
        QCOMPARE(rig.link.queueLength(), 0);
        rig.link.QueueStoreCommand();
        rig.link.DropHeadFrame();
        QCOMPARE(rig.link.queueLength(), 0);
    }

    void lineGarbage_linkResynchronises_data() {
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("noise") << hex("11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00");
        QTest::newRow("run of STX") << QByteArray(40, STX);
        // LEN 255 announces 259 bytes that do not come, so only the stale limit can free the
        // buffer.
        QTest::newRow("LEN 255 frame start") << hex("02 FF 32 18");
        // All 8 bytes are there, but the right checksum would be AC FF.
        QTest::newRow("bad checksum frame") << hex("02 04 32 18 05 00 00 00");
    }
    void lineGarbage_linkResynchronises() {
        QFETCH(QByteArray, garbage);
        Rig rig;
        rig.tick(garbage);
        // Leaves time for an unfinished frame start to go stale, and some ticks more for what lay
        // behind it.
        for (int i = 0; i < kStalePartialTicks + 8; ++i)
            rig.tick();
        QVERIFY(!rig.link.partial());
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.tick();
        rig.tick(kAck + answer("32 18 05 00"));
        QCOMPARE(rig.decoder.calls, QStringList{"value 32 18 05 00"});
        QCOMPARE(rig.link.queueLength(), 0);
    }

    void staleFrameStart_doesNotSwallowTheAcknowledgementBehindIt() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();
        // The ACK is held as part of the 259-byte frame that 02 FF announces. When the start goes
        // stale just that is given up, and the ACK behind it is looked at again.
        rig.tick(hex("02 FF") + kAck);
        QCOMPARE(rig.link.queueLength(), 1);
        for (int i = 0; i < kStalePartialTicks; ++i)
            rig.tick();
        QCOMPARE(rig.link.queueLength(), 0);
        // The ack timer was not turned, so the frame left the queue through its ACK and not by a
        // time-out.
        QVERIFY(rig.prompter.boxes.isEmpty());
    }

    void writesOfOneRegister_replaceTheUnsentTail() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();  // in flight: never replaced
        rig.link.QueueWriteFrame(0x30, 0x18, 2, 0);
        QCOMPARE(rig.link.queueLength(), 2);
        rig.link.QueueWriteFrame(0x30, 0x18, 3, 0);
        QCOMPARE(rig.link.queueLength(), 2);
        // Byte 4 is the first data byte: the last of the two unsent values is the one that stays.
        QCOMPARE(quint8(rig.link.queue().at(1).bytes.at(4)), quint8(3));
        // Another register, another mask, reads and the store command are never merged.
        rig.link.QueueBitsFrame(0x20, 0x04, 1, 2, 0xF3);
        rig.link.QueueBitsFrame(0x20, 0x04, 1, 4, 0xCF);
        rig.link.QueueBitsFrame(0x20, 0x04, 2, 4, 0xCF);
        QCOMPARE(rig.link.queueLength(), 4);
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.link.QueueStoreCommand();
        rig.link.QueueStoreCommand();
        QCOMPARE(rig.link.queueLength(), 8);
        // Same register for another camera is another register.
        rig.link.QueueWriteFrame(0x30, 0x18, 4, 0);
        rig.form = FrameForm::MultiCamera;
        rig.link.QueueWriteFrame(0x30, 0x18, 5, 0);
        // The write of 4 did not replace the unsent 3 further up, because the store command was
        // then the tail: changing the earlier frame would alter what gets stored. The write of 5
        // is for another target and adds the tenth.
        QCOMPARE(rig.link.queueLength(), 10);
    }

    // Line noise that looks like a frame start with LEN 0 ("02 00 42 42") on an idle panel.
    void refusedFrame_rearmsTheAnswerWaitOnlyWhenAnAnswerIsAwaited_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("ackWait");
        QTest::addColumn<int>("answerWait");
        QTest::addColumn<int>("answerWaitAfter");
        QTest::newRow("idle") << "" << -1 << -1 << -1;
        QTest::newRow("awaiting an acknowledgement") << "write" << 10 << -1 << -1;
        QTest::newRow("awaiting an answer") << "read" << -1 << 30 << 50;
        QTest::newRow("start-up wait") << "start-up" << 0 << 0 << 0;
    }
    void refusedFrame_rearmsTheAnswerWaitOnlyWhenAnAnswerIsAwaited() {
        QFETCH(QString, before);
        QFETCH(int, ackWait);
        QFETCH(int, answerWait);
        QFETCH(int, answerWaitAfter);
        Rig rig(FrameForm::Plain, before != QLatin1String("start-up"));
        if (before == QLatin1String("write")) {
            rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
            // Sent directly, without a tick, so the ack wait stands at exactly 10.
            rig.link.sendHead();
        } else if (before == QLatin1String("read")) {
            rig.link.QueueReadFrame(0x33, 0x18);
            rig.tick();
            rig.tick(kAck);
            // Counts from the wanted value up to the time-out: for 30 that is 20 ticks down from
            // 50.
            for (int i = answerWait; i < kAnswerTimeoutTicks; ++i)
                rig.link.answerWaitTick();
        }
        QCOMPARE(rig.link.ackWait(), ackWait);
        QCOMPARE(rig.link.answerWait(), answerWait);
        // LEN 0 makes these four bytes a complete frame. Its checksum would be FF FF, so 42 42 is
        // refused with a NAK in each of the four states.
        rig.tick(hex("02 00 42 42"));
        QCOMPARE(rig.port.replies(), kNak);
        // Starting the answer wait on an idle link would hold back the next frame for an answer
        // that nobody sends.
        QCOMPARE(rig.link.answerWait(), answerWaitAfter);
        QCOMPARE(rig.link.ackWait(), ackWait);
        if (ackWait == -1 && answerWait == -1) {
            // Nothing waits for the noise: the next adjustment goes out on the next tick.
            rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
            rig.tick();
            QCOMPARE(rig.port.frames().size(), 1);
        }
    }

    // Received as it arrives: receive() handles what came, the owner sends once
    // readyToSend() says the exchange before is complete.
    void sentOnCompletion_theNextFrameWaitsForTheAckAndTheAnswer() {
        Rig rig;
        QStringList events;
        LinkEvents e;
        e.frameQueued = [&] { events << "queued"; };
        e.ackWaitArmed = [&] { events << "ack wait"; };
        e.answerWaitArmed = [&] { events << "answer wait"; };
        rig.setEvents(e);
        rig.link.QueueReadFrame(0x33, 0x2B);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QVERIFY(rig.link.readyToSend());
        rig.link.sendHead();
        QVERIFY(!rig.link.readyToSend());
        // The clock stands still throughout this test, and replies are taken all the same: no
        // frame was given up before, so there is no earlier reply to confuse them with.
        rig.port.feed(kAck);
        rig.link.receive();
        QCOMPARE(rig.link.answerWait(), 50);
        // The ACK has emptied the ack wait but started the answer wait; the line is free when both
        // are over and no frame is half received.
        QVERIFY(!rig.link.readyToSend());
        QCOMPARE(rig.port.frames().size(), 1);  // receive() never sends on its own
        rig.port.feed(answer("32 2B F6 00").left(3));
        rig.link.receive();
        QVERIFY(!rig.link.readyToSend());
        rig.port.feed(answer("32 2B F6 00").mid(3));
        rig.link.receive();
        QCOMPARE(rig.decoder.calls, QStringList{"value 32 2B F6 00"});
        QCOMPARE(rig.port.replies(), kAck);
        QVERIFY(rig.link.readyToSend());
        rig.link.sendHead();
        rig.port.feed(kNak);
        rig.link.receive();  // a NAK makes the frame go again, after the quiet gap
        QCOMPARE(rig.port.frames().size(), 2);
        QVERIFY(rig.link.readyToSend());
        rig.link.sendHead();
        QCOMPARE(rig.port.frames().size(), 3);
        QCOMPARE(rig.port.frames().at(2), rig.port.frames().at(1));
        rig.port.feed(kAck);
        rig.link.receive();
        QCOMPARE(rig.link.queueLength(), 0);
        QVERIFY(!rig.link.readyToSend());
        // The read arms both waits, and the write arms the ack wait twice, for its first sending
        // and for the repeat.
        QCOMPARE(events, (QStringList{"queued", "queued", "ack wait", "answer wait", "ack wait",
                                      "ack wait"}));
        // One entry for each chunk read: ACK, two parts of the answer, NAK and ACK.
        QCOMPARE(rig.received.size(), 5);
    }

    void receive_takesEverythingThatArrived_inReadSizedChunks() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.sendHead();
        // 201 bytes in one piece, more than three reads can hold. The ACK is the very last byte,
        // so it is found only if receive() goes on reading until nothing is left.
        rig.port.feed(QByteArray(200, 0x41) + kAck);
        rig.link.receive();
        QCOMPARE(rig.received.size(), 4);  // 64 + 64 + 64 + 9
        QCOMPARE(rig.link.queueLength(), 0);
        QVERIFY(rig.port.chunks.isEmpty());
        rig.port.feedReadError();
        rig.port.feed(kAck);
        rig.link.receive();  // a read error ends the reading, as on the tick
        // The ACK fed after the error is still with the port, for a later call to read.
        QCOMPARE(rig.port.chunks.size(), 1);
    }

    void receive_readsNothingWhileABoxIsOpen_theTickPicksItUpAfter() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.link.sendHead();
        for (int i = 1; i < kAckTimeoutTicks; ++i)
            rig.link.ackWaitTick();
        int readsDuringBox = -1;
        // Neither receive() nor housekeeping() may touch the port while the box is open; the ACK
        // has to wait there.
        rig.prompter.whileOpen = [&] {
            const int before = rig.port.reads;
            rig.port.feed(kAck);
            rig.link.receive();
            rig.link.housekeeping();
            QVERIFY(!rig.link.readyToSend());
            readsDuringBox = rig.port.reads - before;
        };
        rig.link.ackWaitTick();
        QCOMPARE(readsDuringBox, 0);
        QCOMPARE(rig.link.queueLength(), 1);
        rig.prompter.whileOpen = nullptr;
        rig.link.housekeeping();  // the ACK fed during the box is late and changes nothing
        QVERIFY(rig.port.chunks.isEmpty());
        QCOMPARE(rig.link.queueLength(), 1);
        QVERIFY(!rig.link.readyToSend());
        // The guard runs on the line's clock, so time has to pass before the second housekeeping()
        // can find the line quiet.
        rig.clock.advanceMs(kLateReplyGuardMs);
        rig.link.housekeeping();
        QVERIFY(rig.link.readyToSend());
    }

    void housekeeping_dropsAStaleFrameStartAfterTenTicks() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.sendHead();
        rig.port.feed(hex("02 FF") + kAck);
        rig.link.receive();
        // The limit must be passed, not just reached: the queue is unchanged through these calls,
        // and the one after them gives up the start and finds the ACK.
        for (int i = 0; i < kStalePartialTicks; ++i) {
            rig.link.housekeeping();
            QCOMPARE(rig.link.queueLength(), 1);
        }
        rig.link.housekeeping();
        QCOMPARE(rig.link.queueLength(), 0);
        QVERIFY(!rig.link.partial());
        // A frame whose bytes all come within the time is taken whole.
        rig.port.feed(hex("02 06 32"));
        rig.link.receive();
        // Three bytes are there and ten are wanted, so the seventh 00h completes the frame in
        // time. Its checksum is wrong, hence one NAK, and the three zeros after it are skipped as
        // strays.
        for (int i = 0; i < kStalePartialTicks; ++i) {
            rig.link.housekeeping();
            rig.port.feed(hex("00"));
            rig.link.receive();
        }
        rig.link.housekeeping();
        QVERIFY(!rig.link.partial());  // LEN 6 + 4: complete after ten bytes, and refused
        QCOMPARE(rig.port.replies(), kNak);
        QVERIFY(rig.prompter.boxes.isEmpty());
    }

    void oneWay_isNeverReceivedNorSentOnCompletion() {
        Rig rig(FrameForm::OneWay, false);
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.port.feed(kAck);
        rig.link.receive();
        rig.link.housekeeping();
        // In one-way form the owner is never told to send on completion; frames leave by the tick
        // alone.
        QVERIFY(!rig.link.readyToSend());
        QCOMPARE(rig.port.reads, 0);
        QVERIFY(rig.port.frames().isEmpty());
    }

    void offline_holdsTheQueueAndRunsNoTimeouts() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 1, 0);
        rig.tick();
        rig.port.setOpen(false);
        // Far more rounds than either time-out needs. A wait that ran on with the port closed
        // would show a box and drop the frame.
        for (int i = 0; i < 100; ++i) {
            rig.link.tick();
            rig.link.ackWaitTick();
            rig.link.answerWaitTick();
        }
        QVERIFY(rig.prompter.boxes.isEmpty());
        QCOMPARE(rig.link.queueLength(), 2);
        // The one read is from the tick before the port was closed.
        QCOMPARE(rig.port.reads, 1);
        rig.port.setOpen(true);
        // The wait was kept, not restarted: the ACK releases the first frame without its being
        // sent again.
        rig.tick(kAck);
        rig.tick(kAck);
        QCOMPARE(rig.link.queueLength(), 0);
        QCOMPARE(rig.port.frames().size(), 2);
    }

    // Every frame a cancel drops is reported, after the queue was shortened, and so is the one
    // on the line when the camera refuses it; one the camera acknowledges is not.
    void cancelBlock_reportsEveryFrameItDrops_data() {
        QTest::addColumn<bool>("firstSent");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("steps");  // after the cancel
        QTest::newRow("nothing sent yet")
            << false << QString()
            << QStringList{"cancelled S 30/18", "cancelled S 30/1A", "cancelled R 33/18"};
        QTest::newRow("first on the line, acknowledged")
            << true << "ack"
            << QStringList{"cancelled S 30/1A", "cancelled R 33/18", "acked S 30/18"};
        QTest::newRow("first on the line, refused")
            << true << "nak"
            << QStringList{"cancelled S 30/1A", "cancelled R 33/18", "nakked S 30/18",
                           "cancelled S 30/18"};
    }
    void cancelBlock_reportsEveryFrameItDrops() {
        QFETCH(bool, firstSent);
        QFETCH(QString, reply);
        QFETCH(QStringList, steps);
        Rig rig;
        QStringList seen;
        // -1 until the first cancelled frame is reported; later reports do not overwrite it.
        int queuedWhenReported = -1;
        LinkEvents events;
        events.exchange = [&](const LinkExchange& e) {
            if (e.kind == LinkExchange::Queued || e.kind == LinkExchange::Sent)
                return;
            seen << QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(LinkStepName(e.kind)), QChar::fromLatin1(e.frameKind),
                             test::FrameText(e.bytes).left(5));
            if (e.kind == LinkExchange::Cancelled && queuedWhenReported < 0)
                queuedWhenReported = rig.link.queueLength();
        };
        rig.setEvents(events);
        const int block = rig.link.openBlock();
        rig.link.QueueWriteFrame(0x30, 0x18, 5, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 1, 0);
        rig.link.QueueReadFrame(0x33, 0x18);
        rig.link.closeBlock();
        rig.link.QueueWriteFrame(0x30, 0x2A, 3, 0);  // an adjustment beside the block
        if (firstSent)
            rig.tick();
        // A frame already on the line cannot be taken back, so it is not counted here; its fate is
        // decided by the reply.
        QCOMPARE(rig.link.cancelBlock(block), firstSent ? 2 : 3);
        // The queue holds four frames. Its length is already 4 - 3 = 1, or 4 - 2 = 2, at the first
        // report, so an observer that looks at the queue sees the cancel finished.
        QCOMPARE(queuedWhenReported, firstSent ? 2 : 1);
        if (reply == QLatin1String("ack"))
            rig.tick(kAck);
        else if (reply == QLatin1String("nak"))
            rig.tick(kNak);
        // A refused frame of a cancelled block is dropped where it would otherwise be repeated,
        // which is why "cancelled" follows "nakked".
        QCOMPARE(seen, steps);
        QCOMPARE(rig.link.queueLength(), 1);  // the adjustment
        QCOMPARE(test::FrameText(rig.link.queue().head().bytes).left(5), QStringLiteral("30/2A"));
    }

    // A reply is taken for the frame on the line only when it can be that frame's: never one
    // that came while the line had to be quiet after a give-up or a reconnect, never one that
    // came sooner than the frame could cross the line, and of replies that a held-up line
    // delivers in a burst only the last. Everything else is dropped as late.
    void lateReplies_areNeverTakenForTheNextFrame_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("acked");
        // A is given up at 1000 ms. The first ACK falls into the quiet time and is dropped; B goes
        // out within the next 300 ms, the second ACK is its own, and C follows once the line has
        // been quiet.
        QTest::newRow("late ACK after No Acknowledge: dropped, the line waits for quiet")
            << "+1000 ack +300 ack +250"
            << "ABC"
            << "B";
        // B is on the line by 1200 ms, and an ACK 2 ms later cannot be its own. B stays
        // unacknowledged and C is not sent.
        QTest::newRow("late ACK just after the next frame went out: too soon to be its own")
            << "+1000 +200 +2 ack +300"
            << "AB"
            << "";
        // A and B are both given up, so replies to three frames may arrive together. The NAK that
        // ends the burst repeats C, and the ACK after the next wait belongs to that repeat.
        QTest::newRow("burst from a held-up line: only the last reply counts, here a NAK")
            << "+1000 +200 +1000 +200 +300 nak +9 ack +9 nak +300 +40 ack +250"
            << "ABCC"
            << "C";
        // The reconnect makes A due again after a quiet time. The ACK 30 ms later falls into that
        // time and is dropped; only the one after the second sending counts.
        QTest::newRow("reconnect with the old line's ACK in transit")
            << "+300 reopen +30 ack +300 +40 ack +250"
            << "AAB"
            << "A";
        // The repeat goes out at once. An ACK after 5 ms is dropped as too early, while one at 15
        // ms is accepted for it.
        QTest::newRow("read error: the first copy's ACK comes before the repeat could cross")
            << "+20 read-error +5 ack +10 ack +250"
            << "AAB"
            << "A";
        // The ACK for B still has to wait for quiet after the give-up. The one for C ends the
        // script with no time after it and counts, so the doubt is over.
        QTest::newRow("a clean exchange afterwards is taken at once again")
            << "+1000 +200 +40 ack +250 +40 ack"
            << "ABC"
            << "BC";
    }
    void lateReplies_areNeverTakenForTheNextFrame() {
        QFETCH(QString, script);
        QFETCH(QString, sent);
        QFETCH(QString, acked);
        LateReplyScript run;
        run.run(script);
        QCOMPARE(run.sent, sent);
        QCOMPARE(run.acked, acked);
    }

    // Observers see every step of every exchange, in the order it happens on the line.
    void exchangeSteps_areReportedInLineOrder() {
        Rig rig;
        QStringList steps;
        // Indexed by the step's kind, so the order must follow that of LinkExchange's kinds.
        const char* names[] = {"queued", "merged",   "sent",      "acked",     "nakked",
                               "no-ack", "answer",   "bad",       "no-answer", "noise",
                               "stale",  "read-err", "cancelled", "late",      "stray-answer"};
        LinkEvents events;
        events.exchange = [&](const LinkExchange& e) {
            QString step = QLatin1String(names[e.kind]);
            // Steps that belong to no queued frame, such as noise and answers, have a kind of zero
            // and get no letter.
            if (e.frameKind)
                step += QStringLiteral(" ") + QLatin1Char(e.frameKind);
            if (!e.bytes.isEmpty())
                step += QLatin1Char(' ') + MonitorText(e.bytes).trimmed();
            steps << step;
        };
        rig.setEvents(events);

        rig.link.QueueWriteFrame(0x30, 0x18, 5, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 1, 0);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);  // replaces the unsent tail
        rig.tick();
        // The stray byte is reported before the NAK behind it, and the repeat goes out in the same
        // tick.
        rig.tick(hex("ff") + kNak);
        rig.tick(kAck);
        rig.link.QueueReadFrame(0x33, 0x18);
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.link.ackWaitTick();  // 30/1A is never acknowledged
        rig.pass(kLateReplyGuardMs);
        // The last ACK finds nothing awaiting it and is reported as noise.
        rig.tick(kAck + answer("32 18 05 00") + kAck);
        // Changes the first data byte from 05h to 06h and keeps the old checksum, so the frame is
        // whole but refused.
        const QByteArray bad = answer("32 18 05 00").replace(4, 1, "\x06");
        rig.tick(bad);

        const QString first = MonitorText(BuildFrame({}, hex("30 18 05 00"))).trimmed();
        const QString second1 = MonitorText(BuildFrame({}, hex("30 1A 01 00"))).trimmed();
        const QString second = MonitorText(BuildFrame({}, hex("30 1A 02 00"))).trimmed();
        const QString read = MonitorText(BuildFrame({}, hex("33 18"))).trimmed();
        const QString good = MonitorText(answer("32 18 05 00")).trimmed();
        QCOMPARE(steps, (QStringList{
                            "queued S " + first,
                            "queued S " + second1,
                            "merged S " + second,
                            "sent S " + first,
                            "noise FF",
                            "nakked S " + first,
                            "sent S " + first,
                            "acked S " + first,
                            "sent S " + second,
                            "queued R " + read,
                            "no-ack S " + second,
                            "sent R " + read,
                            "acked R " + read,
                            "answer " + good,
                            "noise 06",
                            "bad " + MonitorText(bad).trimmed(),
                        }));
        QCOMPARE(rig.prompter.texts(), QStringList{"No Acknowledge"});
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "test_link.moc"
