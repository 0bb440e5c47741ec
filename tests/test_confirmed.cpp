/*
 * Checks what the panel knows of each field's arrival at the camera: unknown, pending, confirmed
 * or failed. There is no simulated camera here; a test plays it by feeding ACK, NAK and answer
 * frames into a fake port and stepping the link by hand. Values enter through the session's
 * parameters, the link sends them one frame at a time, and ConfirmedState follows each frame's
 * fate. Many cases are written as short scripts, which run() carries out step by step. A reply
 * counts only for a frame already on the line, so a script must send before it acknowledges.
 */
#include <QtTest>

#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "link/Frames.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

// The macro specialises a Qt template, so it stands outside every namespace and names the type in
// full.
Q_DECLARE_METATYPE(orvex::Confirmation)

namespace {

// A session on a fake port, the link stepped by hand, the clock set by the test.
struct Rig {
    QTemporaryDir dir;
    // The session takes ownership of this and of the prompter; the plain pointers remain for the
    // tests.
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session session{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter),
                    dir.path()};
    ConfirmedState& confirmed = session.confirmed;
    // A fixed start makes the texts with a time in them predictable.
    QDateTime now{QDate(2026, 12, 22), QTime(18, 0, 0)};
    test::ManualClock lineClock;

    explicit Rig(const QString& mode = QStringLiteral("SVW"), int camNo = 0) {
        // The clock reads now at each call, so moving now is enough. The lambda holds this, so a
        // Rig must stay where it was built.
        confirmed.setClock([this] { return now; });
        session.link.setClock(lineClock.fn());
        session.settings.mode = *ControlModeNamed(mode);
        session.table.InitDefaults();
        // The rule turns the chosen camera into the session's current one, so the choice is made
        // first, and both before the port opens.
        session.table.chosenCamera = static_cast<qint16>(camNo);
        session.applyCurrentCameraRule();
        session.OpenPort();
        session.link.ackWaitTick();  // the waits start at 0 and reach -1 on their first ticks
        session.link.answerWaitTick();
    }
    // Moves both clocks together: now dates the state changes, lineClock drives the link's waits.
    void later(int seconds = 1) {
        now = now.addSecs(seconds);
        lineClock.advanceMs(seconds * 1000);
    }
    // Moves the line clock only, so ticks do not show in the times of the states.
    void tick() {
        lineClock.advanceMs(kTimer1Ms);
        session.link.tick();
    }
    // The byte only lies in the port until the tick lets the link act on it.
    void reply(char byte) {
        port->feed(QByteArray(1, byte));
        tick();
    }
    void answer(const char* bodyHex) {
        port->feed(BuildFrame(FrameTarget{}, QByteArray::fromHex(bodyHex)));
        tick();
    }
    // The camera's answer to a read request of the answered register, asked for now.
    void readBack(const char* answerHex) {
        const QByteArray body = QByteArray::fromHex(answerHex);
        // A read request uses the answer's group plus one: the answer 22 04 06 belongs to the
        // request 23/04.
        session.link.QueueReadFrame(static_cast<quint8>(body.at(0) + 1),
                                    static_cast<quint8>(body.at(1)));
        tick();
        // ACK and answer come in one piece and are both taken in the same tick.
        port->feed(QByteArray(1, ACK) + BuildFrame(FrameTarget{}, body));
        tick();
    }
    // Counts the wait down by itself, without ticks of the link, so nothing is sent or received
    // meanwhile.
    void timeOut() {
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            session.link.ackWaitTick();
    }
    Confirmation state(EntryRef p, int cam = -1) const {
        // A negative number stands for the session's current camera.
        return confirmed.state(p, cam < 0 ? session.currentCamera : cam).state;
    }
};

// One step of a script, as the operator, the camera or the line takes it.
void run(Rig& rig, const QString& step) {
    const QStringList words = step.split(QLatin1Char(' '));
    const QString& verb = words.at(0);
    // A second passes before each step, so that no two steps share a time.
    rig.later();
    if (verb == "set") {
        // set() returns something that is true when the value was refused. A failed check in this
        // function leaves only run(); the calling test goes on, but is marked as failed.
        QVERIFY(!rig.session.parameters.set(Scene::RedGain, words.at(1).toInt(), Origin::Operator));
    } else if (verb == "send") {
        rig.tick();
    } else if (verb == "ack") {
        rig.reply(ACK);
    } else if (verb == "nak") {
        rig.reply(NAK);
    } else if (verb == "timeout") {
        rig.timeOut();
    } else if (verb == "lose") {
        rig.port->loseDevice();
    } else if (verb == "reopen") {
        QVERIFY(rig.session.tryReopen());
    } else if (verb == "read") {
        // Only queues the red gain's read; a "send" step has to put it on the line.
        rig.session.link.QueueReadFrame(0x33, 0x18);
    } else if (verb == "wait") {
        rig.tick();
    } else if (verb == "answer") {
        // The word is two hex digits, the low byte of the value: "answer 09" makes 32 18 09 00,
        // which is 9. The number of "set" is decimal.
        rig.answer(qPrintable("3218" + words.at(1) + "00"));
    } else {
        QFAIL(qPrintable("no such step: " + step));
    }
}

// Looks the word up through ConfirmationWord(), so the scripts use the program's own words and a
// misspelt one stops the test program.
Confirmation named(const QString& word) {
    for (Confirmation c : {Confirmation::Unknown, Confirmation::Pending, Confirmation::Confirmed,
                           Confirmation::Failed}) {
        if (ConfirmationWord(c) == word)
            return c;
    }
    qFatal("no state %s", qPrintable(word));
}

}  // namespace

class ConfirmedStateTest : public QObject {
    Q_OBJECT
private slots:
    void startsUnknown_withTheStartTime() {
        Rig rig;
        const FieldState s = rig.confirmed.state(Scene::RedGain, 0);
        QCOMPARE(s.state, Confirmation::Unknown);
        QVERIFY(s.since.isValid());
        // Unknown does not count as unconfirmed; pending and failed do.
        QCOMPARE(rig.confirmed.unconfirmed(0), 0);
        // The camera ID is the one entry named here that has no state kept for it, which is why
        // the loops below make an exception for it.
        QVERIFY(!ConfirmedState::kept(EntryRef::cameraId()));
    }

    // Each script drives the red gain: "step=state" checks the state after the step.
    void redGain_followsTheLink_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("queued, then acknowledged") << "set 5=pending; send=pending; ack=confirmed";
        // A NAK decides nothing: the frame is still to be delivered, so the field stays pending
        // until an ACK or a give-up.
        QTest::newRow("refused with NAK, then acknowledged")
            << "set 5=pending; send=pending; nak=pending; ack=confirmed";
        QTest::newRow("no acknowledgement") << "set 5=pending; send=pending; timeout=failed";
        // A failure is not hidden by a new attempt. After it, the field shows failed through
        // queueing, sending and NAK, and only an ACK ends that.
        QTest::newRow("failed until a later frame is acknowledged")
            << "set 5; send; timeout=failed; set 6=failed; send=failed; nak=failed; send=failed; "
               "ack=confirmed";
        QTest::newRow("a later frame fails too")
            << "set 5; send; timeout=failed; set 6=failed; send; timeout=failed";
        // The loss fails the field at once, yet its frame stays queued: it goes out after the
        // reopening without a second "set".
        QTest::newRow("line lost with it queued, then back")
            << "set 5=pending; lose=failed; reopen=failed; send=failed; ack=confirmed";
        // After a give-up or a reconnect a reply counts once the line stayed quiet after it.
        QTest::newRow("line lost in flight, then back")
            << "set 5; send=pending; lose=failed; reopen=failed; send=failed; ack=failed; "
               "wait=confirmed";
        QTest::newRow("queued while the line is lost")
            << "lose; set 5=failed; reopen=failed; send; ack=confirmed";
        QTest::newRow("an answer reports it") << "read; send; ack; answer 05=confirmed";
        // The answer was asked for before the operator's 5 and tells nothing about it, so the
        // field waits for the ACK of its own frame.
        QTest::newRow("an answer while the operator's value is on its way")
            << "read; send; set 5; ack; answer 09=pending; send; ack=confirmed";
        QTest::newRow("an answer after a failure")
            << "set 5; send; timeout=failed; read; send; ack; answer 05=confirmed";
        // Without an outstanding request the same bytes are ignored.
        QTest::newRow("an answer nobody asked for confirms nothing") << "answer 05=unknown";
    }
    void redGain_followsTheLink() {
        QFETCH(QString, script);
        Rig rig;
        for (const QString& part : script.split(QStringLiteral("; "))) {
            const QStringList stepAndState = part.split(QLatin1Char('='));
            run(rig, stepAndState.at(0));
            // A step without "=" only leads up to the next check.
            if (stepAndState.size() > 1)
                QVERIFY2(rig.state(Scene::RedGain) == named(stepAndState.at(1)),
                         qPrintable(part + ", but " +
                                    ConfirmationText(rig.confirmed.state(Scene::RedGain, 0))));
        }
        // The unsent queue is empty at the end of every script that confirmed.
        if (rig.state(Scene::RedGain) == Confirmation::Confirmed)
            QCOMPARE(rig.session.link.queueLength(), 0);
    }

    // The table after each script: an answer that comes while a newer value of the panel is
    // queued or on the line leaves that value; one asked after the value went in lands.
    void answer_neverOverwritesAValueStillOnItsWay_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("redGain");
        QTest::newRow("nothing sent meanwhile") << "read; send; ack; answer 09" << 9;
        // The read's ACK frees the line, but the 5 is still queued when the answer comes, so the
        // table keeps 5.
        QTest::newRow("set while the read's ACK is awaited")
            << "read; send; set 5; ack; answer 09" << 5;
        QTest::newRow("set while the answer is awaited") << "read; send; ack; set 5; answer 09"
                                                         << 5;
        QTest::newRow("and the set then goes out") << "read; send; ack; set 5; answer 09; send; ack"
                                                   << 5;
        // Here the 5 is already acknowledged when the read goes out, so the answer is the newer
        // knowledge and 9 replaces it.
        QTest::newRow("read after the set went in") << "set 5; send; ack; read; send; ack; answer 09"
                                                    << 9;
        // Each wait moves the line clock by a second and a tick, so the line is quiet for over six
        // seconds before the read's ACK. With the set given up, no newer value protects the field
        // and 9 lands.
        QTest::newRow("set given up, then the answer") << "set 5; send; timeout; read; send; "
                                                          "wait; wait; wait; wait; wait; wait; ack; "
                                                          "answer 09"
                                                       << 9;
    }
    void answer_neverOverwritesAValueStillOnItsWay() {
        QFETCH(QString, script);
        QFETCH(int, redGain);
        Rig rig;
        bool announced = false;
        QObject::connect(&rig.session.parameters, &ParameterService::changed,
                         [&](EntryRef p, int, const ParameterValue&, Origin origin) {
                             // The origin is checked because the script's own "set" steps change
                             // the same field as Operator.
                             if (p == EntryRef(Scene::RedGain) && origin == Origin::CameraAnswer)
                                 announced = true;
                         });
        for (const QString& step : script.split(QStringLiteral("; ")))
            run(rig, step);
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), redGain);
        // Only an answer that landed announces the field.
        QCOMPARE(announced, redGain == 9);
    }

    // Of a register's fields only the one with a value on its way keeps it.
    void answer_sharedRegister_keepsOnlyTheFieldOnItsWay() {
        Rig rig;
        // The request 2B/01 is answered as 2A/01, one register that holds both the camera mode and
        // the lens type.
        rig.session.link.QueueReadFrame(0x2B, 0x01);
        rig.tick();
        // Set while the read waits for its ACK, so the answer is older than this value.
        QVERIFY(!rig.session.parameters.set(Cam::LensType, 1, Origin::Operator));
        // 80 has bit 7 set and bit 0 clear. Taken whole, it would set the camera mode to 1 and put
        // the lens type back to 0.
        rig.port->feed(QByteArray(1, ACK) + BuildFrame(FrameTarget{}, QByteArray::fromHex("2A0180")));
        rig.tick();
        QCOMPARE(rig.session.table.work(Scene::CamMode, 0), 1);  // bit 7 of the answer
        QCOMPARE(rig.session.table.at(Cam::LensType, 0), 1);    // the panel's, not bit 0
        rig.tick();
        // The value is 01 and FE is the complement of bit 0, so the frame concerns the lens type
        // alone and does not undo the mode just read.
        QCOMPARE(test::FrameTexts(rig.session.link.queue()), (QStringList{"28/01 01 FE"}));
    }

    void stateChange_isTimedAndSignalled_repeatsAreNot() {
        Rig rig;
        QSignalSpy spy(&rig.confirmed, &ConfirmedState::stateChanged);
        rig.later(5);
        rig.session.parameters.set(Scene::RedGain, 3, Origin::Operator);
        const QDateTime queuedAt = rig.now;
        // Queueing makes the field pending, which is the first signal.
        QCOMPARE(spy.count(), 1);
        rig.later(5);
        rig.session.parameters.set(Scene::RedGain, 4, Origin::Operator);  // merged: no news
        QCOMPARE(spy.count(), 1);
        // The time is that of the change to pending, 18:00:05, not of the second value at
        // 18:00:10.
        QCOMPARE(rig.confirmed.state(Scene::RedGain, 0).since, queuedAt);
        QCOMPARE(rig.confirmed.unconfirmed(0), 1);
        rig.tick();
        rig.later(5);
        rig.reply(ACK);
        QCOMPARE(spy.count(), 2);
        const FieldState s = rig.confirmed.state(Scene::RedGain, 0);
        QCOMPARE(s.since, rig.now);
        // Three steps of five seconds from 18:00:00; the tick between them does not move this
        // clock.
        QCOMPARE(ConfirmationText(s), QStringLiteral("Confirmed since 18:00:15: acknowledged"));
        QCOMPARE(rig.confirmed.unconfirmed(0), 0);
    }

    // A drag: the first value is in flight, the next ones replace each other at the tail. The
    // first ACK confirms nothing the panel still shows; the tail's ACK confirms the last value.
    void mergedTail_confirmsTheValueItCarries() {
        Rig rig;
        rig.session.parameters.set(Scene::RedGain, 1, Origin::Operator);
        // With 1 on the line its frame can no longer be replaced, so the values from 2 on need a
        // second one.
        rig.tick();
        for (int v = 2; v <= 7; ++v)
            rig.session.parameters.set(Scene::RedGain, v, Origin::Operator);
        // Six further values have left a single frame, carrying the last of them.
        QCOMPARE(test::FrameTexts(rig.session.link.queue()),
                 (QStringList{"30/18 01 00", "30/18 07 00"}));
        rig.reply(ACK);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Pending);
        QCOMPARE(rig.confirmed.state(Scene::RedGain, 0).why,
                 QStringLiteral("a newer value is queued"));
        // No tick() stands between the two replies, as the one inside reply() is enough to get the
        // tail sent.
        rig.reply(ACK);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Confirmed);
        QCOMPARE(test::FrameText(rig.port->frames().last()), QStringLiteral("30/18 07 00"));
    }

    // Block writes carry several fields per frame; one ACK confirms them all. The title goes
    // in a text frame.
    void blockWrites_confirmEveryFieldTheyCarry() {
        Rig rig;
        SendMainSettings(rig.session.link, rig.session.table, 0);
        SendSub1Settings(rig.session.link, rig.session.table, 0);
        QCOMPARE(rig.state(Scene::AgcSw), Confirmation::Pending);
        QCOMPARE(rig.state(Scene::WhiteBal), Confirmation::Pending);
        QCOMPARE(rig.state(Scene::IrisLevel), Confirmation::Pending);
        QCOMPARE(rig.state(EntryRef::title()), Confirmation::Pending);
        // Only the main and first detail blocks were sent, so a field of the other block must not
        // be touched.
        QCOMPARE(rig.state(Cam::GammaSw), Confirmation::Unknown);  // detail window 2's
        const int frames = rig.session.link.queueLength();
        int written = 0;  // the two windows' entries and the title
        for (const ParameterRow& row : kParameterRows)
            written += row.entry != EntryRef::cameraId() && BlockOf(row.entry) != Block::Sub2;
        // Ties the count to the size of the scene table, so a row added or lost in kParameterRows
        // shows here and not as a puzzling count below.
        QCOMPARE(written, kSceneEntries + 16);
        QCOMPARE(rig.confirmed.unconfirmed(0), written);
        // The number of frames was taken beforehand, since the queue shrinks with each ACK.
        for (int i = 0; i < frames; ++i) {
            rig.tick();
            rig.reply(ACK);
        }
        QCOMPARE(rig.confirmed.unconfirmed(0), 0);
        for (const ParameterRow& row : kParameterRows) {
            if (BlockOf(row.entry) == Block::Main || BlockOf(row.entry) == Block::Sub1)
                QVERIFY2(rig.state(row.entry) == Confirmation::Confirmed ||
                             row.entry == EntryRef::cameraId(),
                         row.name);
        }
    }

    void answer_confirmsEveryFieldItHolds() {
        Rig rig;
        // 06 is binary 0110; bits 2 and 3 give 1, the MEMORY checked in the table below.
        rig.readBack("220406");  // iris AUTO, white balance MEMORY, AGC OFF
        for (EntryRef p :
             {EntryRef(Scene::IrisMode), EntryRef(Scene::WhiteBal), EntryRef(Scene::AgcSw)})
            QCOMPARE(rig.state(p), Confirmation::Confirmed);
        QCOMPARE(rig.session.table.work(Scene::WhiteBal, 0), 1);
        // The gain switch is not in the register that was read, so the answer says nothing about
        // it.
        QCOMPARE(rig.state(Scene::GainSw), Confirmation::Unknown);
        // The iris level register of the other iris mode is not the level.
        rig.readBack("322E0500");
        QCOMPARE(rig.state(Scene::IrisLevel), Confirmation::Unknown);
        // The table has the iris on AUTO since the first answer, and for that mode the level is in
        // register 39; 2E belongs to the other mode. So the iris mode has to be known before a
        // level answer can be placed.
        rig.readBack("32390500");
        QCOMPARE(rig.state(Scene::IrisLevel), Confirmation::Confirmed);
    }

    // The frames a cancel drops never reached the camera: their fields fail, unless a value
    // for the field is still to go. The frame on the line is decided by its ACK.
    void cancelledBlock_failsWhatItDidNotSend() {
        Rig rig;
        Link& link = rig.session.link;
        // Frames queued between openBlock() and closeBlock() belong to this number and can be
        // dropped together.
        const int block = link.openBlock();
        SendMainSettings(link, rig.session.table, 0);
        SendSub1Settings(link, rig.session.table, 0);
        link.closeBlock();
        // Queued after the block was closed, so the cancel leaves it. The block carries the red
        // gain as well, which makes this the field that loses one frame and keeps another.
        QVERIFY(!rig.session.parameters.set(Scene::RedGain, 7, Origin::Operator));
        // Puts the block's first frame on the line, where a cancel cannot take it back.
        rig.tick();
        const QByteArray head = link.queue().head().bytes;
        // Byte 1 of the frame is the length of its body, which starts at byte 2. The cast keeps a
        // length above 127 from turning negative. The iris mode is passed because it decides which
        // register is the level.
        const QList<CarriedField> onTheLine =
            FieldsOfWrite(head.mid(2, static_cast<quint8>(head.at(1))),
                          rig.session.table.work(Scene::IrisMode, 0));
        rig.later();
        QVERIFY(link.cancelBlock(block) > 0);
        QCOMPARE(link.queueLength(), 2);  // the one on the line and the operator's red gain
        const FieldState title = rig.confirmed.state(EntryRef::title(), 0);
        QCOMPARE(title.state, Confirmation::Failed);
        QCOMPARE(title.why, QStringLiteral("cancelled, not sent"));
        QCOMPARE(title.since, rig.now);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Pending);
        QVERIFY(!onTheLine.isEmpty());
        for (const CarriedField& f : onTheLine)
            QCOMPARE(rig.state(f.entry), Confirmation::Pending);
        // The first ACK settles the block's frame, the second the operator's red gain.
        rig.reply(ACK);
        rig.tick();
        rig.reply(ACK);
        QCOMPARE(link.queueLength(), 0);
        for (const CarriedField& f : onTheLine)
            QCOMPARE(rig.state(f.entry), Confirmation::Confirmed);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Confirmed);
        QVERIFY(rig.confirmed.failed(0) > 0);
        // Nothing is pending any more: what is unconfirmed is exactly what the cancel dropped.
        QCOMPARE(rig.confirmed.unconfirmed(0), rig.confirmed.failed(0));
        for (const ParameterRow& row : kParameterRows) {
            const FieldState f = rig.confirmed.state(row.entry, 0);
            if (f.state == Confirmation::Failed)
                QCOMPARE(f.why, QStringLiteral("cancelled, not sent"));
        }
    }

    void fileLoad_makesEveryCameraUnknown() {
        Rig rig;
        // Gives the white balance a confirmed state first, as otherwise unknown would prove
        // nothing.
        rig.readBack("220406");
        // Saving comes first so that there is a file to load.
        QVERIFY(rig.session.SaveDataFile());
        QVERIFY(rig.session.LoadDataFile());
        QCOMPARE(rig.state(Scene::WhiteBal), Confirmation::Unknown);
        QCOMPARE(rig.confirmed.state(Scene::WhiteBal, 0).why,
                 QStringLiteral("a data file was loaded"));
    }

    // Frames carry the camera ID; a camera chosen meanwhile does not take the other's ACK.
    void multiCamera_eachCameraKeepsItsOwn() {
        Rig rig(QStringLiteral("PDM"), 2);
        // Each camera needs its own ID, since the frames are addressed by it.
        rig.session.table.cameraIds[2] = QStringLiteral("C02");
        rig.session.table.cameraIds[3] = QStringLiteral("C03");
        rig.session.parameters.set(Scene::RedGain, 4, Origin::Operator);
        rig.tick();
        // The choice changes while camera 2's frame is still unanswered on the line.
        rig.session.table.chosenCamera = 3;
        rig.session.applyCurrentCameraRule();
        // The same field and value as before, but for another camera, so it is a frame of its own
        // and not a repeat.
        rig.session.parameters.set(Scene::RedGain, 4, Origin::Operator);
        QCOMPARE(rig.state(Scene::RedGain, 2), Confirmation::Pending);
        QCOMPARE(rig.state(Scene::RedGain, 3), Confirmation::Pending);
        rig.reply(ACK);
        QCOMPARE(rig.state(Scene::RedGain, 2), Confirmation::Confirmed);
        QCOMPARE(rig.state(Scene::RedGain, 3), Confirmation::Pending);
        // Camera 3's frame must be on the line before its wait can run out.
        rig.tick();
        rig.timeOut();
        QCOMPARE(rig.state(Scene::RedGain, 3), Confirmation::Failed);
        QCOMPARE(rig.state(Scene::RedGain, 2), Confirmation::Confirmed);
        QCOMPARE(rig.confirmed.unconfirmed(3), 1);
        QCOMPARE(rig.confirmed.unconfirmed(2), 0);
    }

    // Nothing comes back on the 1-way line: a sent value is not known to have arrived.
    void oneWay_sentValuesStayUnknown() {
        Rig rig(QStringLiteral("KMW"));
        rig.session.parameters.set(Scene::RedGain, 4, Origin::Operator);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Pending);
        rig.tick();
        // One tick empties the queue: without replies to wait for, a frame is done once it is
        // written.
        QCOMPARE(rig.session.link.queueLength(), 0);
        QCOMPARE(rig.state(Scene::RedGain), Confirmation::Unknown);
        QVERIFY(rig.confirmed.state(Scene::RedGain, 0).why.contains("1-way"));
        // A read needs an answer, so it is refused here and queues nothing.
        QVERIFY(!rig.session.readCamera());
        QCOMPARE(rig.session.link.queueLength(), 0);
    }
};

QTEST_GUILESS_MAIN(ConfirmedStateTest)
#include "test_confirmed.moc"
