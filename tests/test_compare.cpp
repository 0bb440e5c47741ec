/*
 * Checks the compare of the panel's values with the camera's, using a real Session on a fake
 * serial port with a fake camera at its other end. Building a Rig first writes the panel's values
 * to the camera, so both sides agree; a test then alters the camera alone, calls start() and lets
 * run() pass frames until the link is idle. The outcome is read from the compare, the session's
 * table and confirmed states, the undo history and the frames the camera received. Changes to the
 * camera must come after the Rig is built, or its first writes would cover them.
 */
#include <QtTest>

#include "app/CameraComparison.h"
#include "app/ParameterHistory.h"
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "support/FakeCamera.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// A camera that holds the panel's values until the test changes some behind the panel's back.
struct Rig {
    QTemporaryDir dir;
    // The session below takes ownership; the plain pointer stays for the tests to look at what was
    // written and to lose the device. The members after the session refer to it, so they are
    // declared later and destroyed earlier.
    test::FakeSerialPort* port = new test::FakeSerialPort;
    Session session{std::unique_ptr<SerialPort>(port), std::make_unique<test::ScriptedPrompter>(),
                    dir.path()};
    test::FakeCamera camera{*port};
    test::ManualClock lineClock;
    ParameterHistory history{session};
    CameraComparison compare{session, &history};

    explicit Rig(const QString& mode = QStringLiteral("SVW")) {
        session.link.setClock(lineClock.fn());
        // The result is dereferenced unchecked, so the name must be one that ControlModeNamed()
        // knows.
        session.settings.mode = *ControlModeNamed(mode);
        session.table.InitDefaults();
        session.OpenPort();
        test::PastStartUpWait(session.link);
        // Brings the camera to the panel's values. The frames are only queued here; run() below
        // delivers them.
        for (Block b : {Block::Main, Block::Sub1, Block::Sub2}) {
            for (const RegisterWrite& w : BlockWrites(b, session.table, 0))
                QueueRegisterWrite(session.link, w);
        }
        run();
        // Forgets the set-up frames, so received later holds just what the test caused.
        camera.received.clear();
    }
    void run() { test::RunUntilIdle(session.link, camera, &lineClock); }
    // Red gain 12 and white balance AUTO on the camera only.
    void changeBehindThePanel() {
        // The value is stored low byte first: 0C 00 is 12.
        camera.values[0x18] = QByteArray::fromHex("0C00");
        quint8& r = camera.bits[test::FakeCamera::key(0x20, 0x04)];
        // White balance sits in bits 2 and 3. The mask clears them and 2 << 2 puts 08 there, so a
        // byte of 06 (white balance 1) becomes 0A (white balance 2) with the other bits kept.
        r = static_cast<quint8>((r & ~0x0C) | (2 << 2));
    }
    // Runs the link until the read request of the register is on the line, unanswered, and
    // lets its ACK wait run out.
    bool giveUpOnRead(quint8 group, quint8 address) {
        const QByteArray read = BuildFrame(FrameTarget{}, ReadBody(group, address));
        // Every request before the wanted one is answered, as the link would not go on otherwise.
        // The test is repeated after the tick, since that tick may have sent the wanted read,
        // which must stay unanswered. A hundred rounds bound the search.
        for (int i = 0; i < 100 && port->written.last() != read; ++i) {
            lineClock.advanceMs(kTimer1Ms);
            session.link.tick();
            if (port->written.last() != read)
                camera.respond();
        }
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            session.link.ackWaitTick();
        // True only if the wanted read was the last frame written and its wait is over (-1); had
        // the loop run out, the first half is false.
        return port->written.last() == read && session.link.ackWait() == -1;
    }
    QStringList differences() const {
        QStringList out;
        for (const FieldDifference& d : compare.differences())
            out << d.label + ": " + d.panelText + " / " + d.cameraText;
        return out;
    }
};

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT
private slots:
    void sameValues_noDifference() {
        Rig rig;
        QSignalSpy finished(&rig.compare, &CameraComparison::finished);
        QVERIFY(rig.compare.start());
        QVERIFY(rig.compare.running());
        rig.run();
        QCOMPARE(finished.count(), 1);
        QVERIFY(rig.compare.complete());
        // Each register counts once, so a full compare ends at exactly the number of requests.
        QCOMPARE(rig.compare.registersAnswered(), BlockReadRequests().size());
        QCOMPARE(rig.differences(), QStringList{});
        QCOMPARE(rig.session.confirmed.state(Scene::RedGain, 0).state, Confirmation::Confirmed);
    }

    // The camera's answers go into the copy only: the working set and the windows are left
    // alone, and each differing field is failed with what the camera holds.
    void changedBehindThePanel_isListed_workingSetUntouched() {
        Rig rig;
        rig.changeBehindThePanel();
        QSignalSpy changes(&rig.session.parameters, &ParameterService::changed);
        QVERIFY(rig.compare.start());
        QVERIFY(!rig.compare.start());  // one at a time
        rig.run();
        // No signal at all: the windows follow changed(), so they would show camera values if the
        // answers took the usual way into the table.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 0);
        QCOMPARE(rig.session.table.work(Scene::WhiteBal, 0), 1);
        QCOMPARE(rig.differences(),
                 (QStringList{"White balance: MEMORY / AUTO", "R gain: 0 / 12"}));
        const FieldState red = rig.session.confirmed.state(Scene::RedGain, 0);
        QCOMPARE(red.state, Confirmation::Failed);
        QCOMPARE(red.why, QStringLiteral("the camera holds 12 (compared)"));
        QCOMPARE(rig.session.confirmed.state(Scene::BlueGain, 0).state, Confirmation::Confirmed);
        // Comparing is not an edit and leaves nothing to undo.
        QCOMPARE(rig.history.stack(0).count(), 0);
    }

    void takeCameraValues_isOneStep_undoSendsThePanelsBack() {
        Rig rig;
        rig.changeBehindThePanel();
        rig.compare.start();
        rig.run();
        rig.compare.takeCameraValues();
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 12);
        QCOMPARE(rig.session.table.work(Scene::WhiteBal, 0), 2);
        // Taking over changes only the panel's side.
        QCOMPARE(rig.session.link.queueLength(), 0);  // the camera has them already
        QCOMPARE(rig.differences(), QStringList{});
        QCOMPARE(rig.session.confirmed.state(Scene::RedGain, 0).state, Confirmation::Confirmed);
        // Two fields changed, but one undo takes both back.
        QCOMPARE(rig.history.stack(0).count(), 1);
        QCOMPARE(rig.history.stack(0).undoText(), QStringLiteral("Take camera values"));
        rig.camera.received.clear();
        rig.history.group().undo();
        rig.run();
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 0);
        // White balance goes back to 1, which is 04 in bits 2 and 3; F3 is the complement of their
        // mask 0C. The red gain has a register to itself and is sent whole.
        QCOMPARE(rig.camera.received, (QStringList{"20/04 04 F3", "30/18 00 00"}));
    }

    void sendPanelValues_sendsOnlyTheDifferingFields() {
        Rig rig;
        rig.changeBehindThePanel();
        rig.compare.start();
        rig.run();
        rig.camera.received.clear();
        // Returns the number of fields sent: white balance and red gain.
        QCOMPARE(rig.compare.sendPanelValues(), 2);
        rig.run();
        QCOMPARE(rig.camera.received, (QStringList{"20/04 04 F3", "30/18 00 00"}));
        QCOMPARE(rig.session.confirmed.state(Scene::RedGain, 0).state, Confirmation::Confirmed);
        QVERIFY(rig.compare.start());
        rig.run();
        QCOMPARE(rig.differences(), QStringList{});
    }

    // Camera, Read queued behind a compare still answers into the table.
    void readQueuedBehindACompare_answersIntoTheTable() {
        Rig rig;
        rig.changeBehindThePanel();
        rig.compare.start();
        // Every register is now requested twice, first by the compare and then by the read. The
        // answers have to be told apart by the request they belong to, not by the register.
        rig.session.readCamera();
        rig.run();
        QVERIFY(rig.compare.complete());
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 12);
        QCOMPARE(rig.compare.registersAnswered(), BlockReadRequests().size());
        // The read brought the table to the camera's values, and the list of differences follows
        // the table as it is now.
        QCOMPARE(rig.differences(), QStringList{});
    }

    // The camera answers the read of R gain after the ACK wait ran out ("No Acknowledge"): the
    // compare has every register after all and is complete.
    void lateAnswerOfAReadGivenUp_countsAsAnswered() {
        Rig rig;
        rig.changeBehindThePanel();
        rig.compare.start();
        // Red gain is written as 30/18 and read with group 33.
        QVERIFY(rig.giveUpOnRead(0x33, 0x18));
        QCOMPARE(rig.session.linkBoxes.texts(), QStringList{"No Acknowledge"});
        rig.camera.respond();  // its ACK and answer, late
        rig.run();
        QVERIFY(!rig.compare.running());
        QVERIFY(rig.compare.complete());
        QCOMPARE(rig.compare.registersAnswered(), BlockReadRequests().size());
        QCOMPARE(rig.differences(),
                 (QStringList{"White balance: MEMORY / AUTO", "R gain: 0 / 12"}));
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 0);
    }

    // The last read given up ends the compare incomplete; its answer, coming while the next
    // compare has begun, is not that compare's.
    void lateAnswerOfACompareEnded_goesNowhere() {
        Rig rig;
        rig.changeBehindThePanel();
        rig.compare.start();
        // The last request is chosen because no other is outstanding after it, so giving it up
        // ends the compare at once.
        const RegisterRead last = BlockReadRequests().last();
        QVERIFY(rig.giveUpOnRead(last.group, last.address));
        QVERIFY(!rig.compare.running());
        QVERIFY(!rig.compare.complete());
        // Started before the late answer arrives. Were that answer counted for the new compare,
        // its register would be counted wrongly against the total below.
        QVERIFY(rig.compare.start());
        rig.camera.respond();
        rig.run();
        QVERIFY(rig.compare.complete());
        QCOMPARE(rig.compare.registersAnswered(), BlockReadRequests().size());
    }

    void lineLost_endsTheCompareIncomplete_laterAnswersStayOutOfTheTable() {
        Rig rig;
        rig.changeBehindThePanel();
        QSignalSpy finished(&rig.compare, &CameraComparison::finished);
        rig.compare.start();
        // Six rounds leave the compare partly answered, with reads still queued when the device
        // goes.
        for (int i = 0; i < 6; ++i) {
            rig.session.link.tick();
            rig.camera.respond();
        }
        rig.port->loseDevice();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!rig.compare.complete());
        QVERIFY(!rig.compare.available());
        QVERIFY(rig.session.tryReopen());
        rig.run();
        // The camera holds 12, so a 0 here shows that no answer after the reopening reached the
        // table.
        QCOMPARE(rig.session.table.work(Scene::RedGain, 0), 0);
    }

    void oneWay_compareIsNotAvailable() {
        Rig rig(QStringLiteral("KMW"));
        QVERIFY(!rig.compare.available());
        QVERIFY(!rig.compare.start());
        // Refused before anything was queued, not merely left unanswered.
        QCOMPARE(rig.session.link.queueLength(), 0);
    }

    // With the preference, the camera is read when the line comes up and when one is chosen.
    void readOnConnect_preference_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("off (the designed start-up sends nothing)") << false;
        QTest::newRow("on") << true;
    }
    void readOnConnect_preference() {
        QFETCH(bool, on);
        QTemporaryDir dir;
        // Built by hand and not as a Rig, whose constructor opens the port: the preferences must
        // be set before that, as opening is what triggers the read.
        auto* port = new test::FakeSerialPort;
        Session session(std::unique_ptr<SerialPort>(port),
                        std::make_unique<test::ScriptedPrompter>(), dir.path());
        session.settings.mode = ControlMode::MultiCamera;
        Preferences prefs;
        prefs.readCameraOnConnect = on;
        session.setPreferences(prefs);
        const int reads = on ? BlockReadRequests().size() : 0;
        session.OpenPort();
        // Nothing steps the link in this test, so requests pile up and the queue length counts the
        // reads so far: one set on opening, two after choosing a camera, three after reopening.
        QCOMPARE(session.link.queueLength(), reads);
        session.cameraSelected();
        QCOMPARE(session.link.queueLength(), 2 * reads);
        session.ClosePort();
        session.OpenPort();
        QCOMPARE(session.link.queueLength(), 3 * reads);
        const QString file = dir.filePath("prefs.ini");
        QVERIFY(prefs.save(file));
        QCOMPARE(Preferences::load(file).readCameraOnConnect, on);
        // The preference is off unless the user turns it on.
        QVERIFY(!Preferences().readCameraOnConnect);
    }
};

QTEST_GUILESS_MAIN(CompareTest)
#include "test_compare.moc"
