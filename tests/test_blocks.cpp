#include <QtTest>

#include "app/BlockOperations.h"
#include "link/Frames.h"
#include "link/Link.h"
#include "support/FakeSerialPort.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

const QByteArray kAck(1, ACK);
const QByteArray kNak(1, NAK);

QByteArray answer(const char* spacedBody) {
    return BuildFrame(FrameTarget{}, QByteArray::fromHex(QByteArray(spacedBody).replace(' ', "")));
}

// A link on a fake port past its start-up wait, with the block operations following it the
// way the session wires them.
struct Rig {
    test::FakeSerialPort port;
    test::ScriptedPrompter prompter;
    FrameForm form = FrameForm::Plain;
    Link link{prompter};
    test::ManualClock clock;
    BlockOperations blocks{link};
    QStringList summaries;
    int shortened = 0;

    explicit Rig(FrameForm f = FrameForm::Plain) : form(f) {
        port.setOpen(true);
        link.setClock(clock.fn());
        link.setPort(&port);
        link.setTargetProvider([this] { return FrameTarget{form, QString()}; });
        LinkEvents events;
        events.exchange = [this](const LinkExchange& step) { blocks.onExchange(step); };
        link.setEvents(std::move(events));
        QObject::connect(&blocks, &BlockOperations::finished,
                         [this](const QString& s, bool) { summaries << s; });
        QObject::connect(&blocks, &BlockOperations::queueShortened, [this] { ++shortened; });
        link.ackWaitTick();
        link.answerWaitTick();
    }
    void settle() { QCoreApplication::processEvents(); }
    void tick(const QByteArray& chunk = QByteArray()) {
        clock.advanceMs(kTimer1Ms);
        if (!chunk.isEmpty())
            port.feed(chunk);
        link.tick();
        settle();
    }
    void pass(int ms) {
        for (int t = 0; t < ms; t += kTimer1Ms)
            tick();
    }
    // Runs the acknowledgement wait out: one second.
    void ackTimeout() {
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            link.ackWaitTick();
        settle();
    }
    void answerTimeout() {
        for (int i = 0; i < kAnswerTimeoutTicks; ++i)
            link.answerWaitTick();
        settle();
    }
    int readBlock(int requests) {
        return blocks.run(BlockKind::Read, [&] {
            for (int i = 0; i < requests; ++i)
                link.QueueReadFrame(0x33, static_cast<quint8>(0x10 + i));
        });
    }
    int writeBlock(int writes) {
        return blocks.run(BlockKind::Write, [&] {
            for (int i = 0; i < writes; ++i)
                link.QueueWriteFrame(0x30, static_cast<quint8>(0x10 + 2 * i), i, 0);
        });
    }
};

}  // namespace

class BlocksTest : public QObject {
    Q_OBJECT
private slots:
    void progress_countsAFrameWhenItsExchangeEnds() {
        Rig rig;
        rig.writeBlock(2);
        rig.readBlock(2);
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Writing 0 / 2 (1 more waiting)"));
        rig.tick();
        rig.tick(kAck);  // a write is through with its ACK
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Writing 1 / 2 (1 more waiting)"));
        rig.tick(kAck);
        QCOMPARE(rig.summaries, QStringList{"Write: 2 / 2 done"});
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Reading 0 / 2"));
        rig.tick(kAck);  // a read is through only with its answer
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Reading 0 / 2"));
        rig.tick(answer("32 10 01 00"));
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Reading 1 / 2"));
        // A request the camera never acknowledged is through when its ACK wait has run out:
        // its answer is not waited for, and only "No Acknowledge" is said.
        rig.ackTimeout();
        QCOMPARE(rig.blocks.progressText(), QString());
        rig.answerTimeout();
        QCOMPARE(rig.prompter.texts(), QStringList{"No Acknowledge"});
        QCOMPARE(rig.summaries, (QStringList{"Write: 2 / 2 done", "Read: 2 / 2 done"}));
        QVERIFY(!rig.blocks.running());
        QCOMPARE(rig.blocks.progressText(), QString());
    }

    void oneWay_aFrameIsThroughWhenSent() {
        Rig rig(FrameForm::OneWay);
        rig.writeBlock(3);
        rig.tick();
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Writing 1 / 3"));
        rig.tick();
        rig.tick();
        QCOMPARE(rig.summaries, QStringList{"Write: 3 / 3 done"});
    }

    void emptyBlock_isNotFollowed() {
        Rig rig;
        QCOMPARE(rig.blocks.run(BlockKind::Write, [] {}), 0);
        QVERIFY(!rig.blocks.running());
    }

    // Where the block stands when the operator cancels it, and what the camera does next.
    void cancel_dropsTheUnsentFrames_andTheOneOnTheLineEndsQuietly_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("camera stays silent") << "silent";
        QTest::newRow("late ACK") << "ack";
        QTest::newRow("NAK") << "nak";
        QTest::newRow("answer awaited") << "answer wait";
        QTest::newRow("while the No Acknowledge box is open") << "box";
    }
    void cancel_dropsTheUnsentFrames_andTheOneOnTheLineEndsQuietly() {
        QFETCH(QString, then);
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);  // the operator's, before the block
        rig.tick();
        rig.tick(kAck);
        rig.readBlock(4);
        rig.link.QueueWriteFrame(0x30, 0x1A, 2, 0);  // and one after it
        const QByteArray after = rig.link.queue().at(4).bytes;
        rig.tick();  // the first request is on the line
        const int sentBefore = rig.port.frames().size();
        QCOMPARE(rig.blocks.progressText(), QStringLiteral("Reading 0 / 4"));

        if (then == QLatin1String("answer wait")) {
            rig.tick(kAck);
            QCOMPARE(rig.link.answerWait(), kAnswerTimeoutTicks);
            rig.blocks.cancelAll();
            QCOMPARE(rig.link.answerWait(), -1);  // given up at once
            rig.answerTimeout();
        } else if (then == QLatin1String("box")) {
            rig.prompter.whileOpen = [&] {
                rig.prompter.whileOpen = nullptr;
                rig.blocks.cancelAll();
            };
            rig.ackTimeout();
            rig.answerTimeout();
        } else {
            rig.blocks.cancelAll();
            if (then == QLatin1String("silent"))
                rig.ackTimeout();
            else
                rig.tick(then == QLatin1String("ack") ? kAck : kNak);
            QCOMPARE(rig.link.answerWait(), -1);  // nothing awaited after a cancelled request
        }
        QCOMPARE(rig.summaries, QStringList{"Read cancelled at 0 / 4; 3 not sent"});
        QCOMPARE(rig.shortened, 1);
        QVERIFY(!rig.blocks.running());
        // The frame that was on the line was not sent again; the operator's write behind the
        // block goes next (after the quiet guard when the frame on the line was given up) and is
        // the last thing on the line.
        rig.pass(kLateReplyGuardMs);
        QCOMPARE(rig.port.frames().size(), sentBefore + 1);
        QCOMPARE(rig.port.frames().last(), after);
        rig.tick(kAck);
        rig.pass(kLateReplyQuietMs);
        QCOMPARE(rig.link.queueLength(), 0);
        rig.ackTimeout();
        rig.answerTimeout();
        const QStringList boxes =
            then == QLatin1String("box") ? QStringList{"No Acknowledge"} : QStringList{};
        QCOMPARE(rig.prompter.texts(), boxes);
    }

    void cancel_beforeAnythingWasSent_dropsTheWholeBlock() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.tick();  // the operator's write is on the line
        rig.writeBlock(5);
        rig.blocks.cancelAll();
        QCOMPARE(rig.summaries, QStringList{"Write cancelled at 0 / 5; 5 not sent"});
        QCOMPARE(rig.link.queueLength(), 1);
        rig.tick(kAck);
        QCOMPARE(rig.link.queueLength(), 0);
        QCOMPARE(rig.port.frames().size(), 1);
    }

    void cancel_stopsEveryRunningBlock() {
        Rig rig;
        rig.readBlock(2);
        rig.writeBlock(3);
        rig.blocks.cancelAll();
        QCOMPARE(rig.summaries, (QStringList{"Read cancelled at 0 / 2; 2 not sent",
                                             "Write cancelled at 0 / 3; 3 not sent"}));
        QCOMPARE(rig.link.queueLength(), 0);
    }

    void adjustmentBesideABlock_isNeverMergedIntoIt() {
        Rig rig;
        rig.link.QueueWriteFrame(0x30, 0x00, 0, 0);
        rig.tick();  // something on the line, so that the tail could take a merge
        rig.blocks.run(BlockKind::Write, [&] { rig.link.QueueWriteFrame(0x30, 0x18, 1, 0); });
        rig.link.QueueWriteFrame(0x30, 0x18, 7, 0);  // the same register, by the operator
        rig.link.QueueWriteFrame(0x30, 0x18, 8, 0);  // merged into the operator's own
        QCOMPARE(rig.link.queueLength(), 3);
        rig.blocks.cancelAll();
        QCOMPARE(rig.link.queueLength(), 2);
        QCOMPARE(rig.link.queue().at(1).bytes,
                 BuildFrame(FrameTarget{}, WriteBody(0x30, 0x18, 8, 0)));
    }
};

QTEST_GUILESS_MAIN(BlocksTest)
#include "test_blocks.moc"
