/*
 * Runs a whole Session against a fake serial port and a scripted prompter in a temporary
 * directory, checking settings, the port's life and the timing of frames. A test puts bytes or
 * failures in at the port, and the session's link answers with frames, signals and boxes that are
 * compared with exact lists. Boxes come by two routes, the prompter's and the session's own
 * linkBoxes, and tests often check which one was used. The link sends nothing until its start-up
 * waits have run out, so sending tests first let the timers do that or call the wait ticks by
 * hand. Time is real except where a ManualClock is handed to the link.
 */
#include <unistd.h>
#include <QtTest>

#include "app/SendGap.h"
#include "app/Session.h"
#include "link/Frames.h"
#include "support/FakeSerialPort.h"
#include "support/LimitedChild.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// The session owns the port and the prompter through the unique_ptrs; the raw pointers are the
// tests' view of them and are good only while the session lives. The order of members matters:
// dir, port and prompter must exist before the session is built from them, and the session goes
// before the directory is removed.
struct Rig {
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session session{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter),
                    dir.path()};

    // A missing or unreadable file and an empty one both give an empty array, so only a comparison
    // with non-empty contents also proves that the file is there.
    QByteArray file(const QString& name) {
        QFile f(session.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed QVERIFY here returns from this helper only: the test is marked as failed, but its
    // remaining lines still run.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(session.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The port open, the mode's timers set and the link started, waiting for nothing.
    bool startIdleLink() {
        // The timers must be set before the wait below, since they are what counts the start-up
        // waits down to -1, the value for nothing awaited. qWaitFor runs the event loop meanwhile
        // and gives false if its time limit passes first, so callers wrap the call in QVERIFY.
        session.OpenPort();
        session.applyModeTimers();
        session.startLink();
        return QTest::qWaitFor(
            [this] { return session.link.ackWait() == -1 && session.link.answerWait() == -1; });
    }
};

}  // namespace

// A test that needs a session builds its own Rig, so no file, queue or box carries over from one
// test or data row to the next.
class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void missingSettingsFile_givesTheDefaultsSilently() {
        Rig rig;
        rig.session.ReadSettings();
        // conditionLine() adds the link's state to the settings, and no port has been opened here,
        // hence OFFLINE. ConditionText(), used in the next tests, gives the settings alone.
        QCOMPARE(rig.session.conditionLine(), QStringLiteral("NTSC  COM1  9600  SVW  OFFLINE"));
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    void settingsFile_missingKeysKeepTheirDefaults() {
        Rig rig;
        // One key of the four is given: the speed goes from 9600 to 4800, while NTSC, COM1 and SVW
        // must come through untouched.
        rig.writeFile("ORVX.INI", "Com speed= 4800\r\n");
        rig.session.ReadSettings();
        QCOMPARE(ConditionText(rig.session.settings), QStringLiteral("NTSC  COM1  4800  SVW"));
    }

    void unreadableSettingsFile_isReportedAndTheDefaultsStay() {
        Rig rig;
        // A directory under the file's name makes the read fail for whichever user runs the test;
        // permission bits would not stop root.
        QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.INI"));
        rig.session.ReadSettings();
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QVERIFY(rig.prompter->boxes[0].text.contains("ORVX.INI"));
        QCOMPARE(ConditionText(rig.session.settings), QStringLiteral("NTSC  COM1  9600  SVW"));
    }

    void writeSettings_replacesTheWholeFile() {
        Rig rig;
        // The old file has lines that are no settings and a speed that differs from the new one.
        // The exact comparison below therefore fails if anything is merged or left over instead of
        // replaced.
        rig.writeFile("ORVX.INI", "junk\r\nCom speed= 2400\r\nmore junk\r\n");
        rig.session.settings =
            Settings{TvSystem::Pal, ComPort::Com2, LineSpeed::Baud4800, ControlMode::MultiCamera};
        QVERIFY(rig.session.WriteSettings());
        QCOMPARE(rig.file("ORVX.INI"), QByteArray("Camera system= PAL\r\nCom number= COM2\r\n"
                                                  "Com speed= 4800\r\nControl mode= PDM\r\n"));
    }

    void writeSettings_thatFails_isReportedAndLeavesTheOldFileWhole() {
        Rig rig;
        rig.writeFile("ORVX.INI", "Com speed= 2400\r\n");
        // The temporary file cannot be made: a child with no file descriptor to spare.
        bool childOk = false;
        // What the child changes in the rig's memory is not seen here, so the result and the
        // number of boxes come back as text. The file on disk is common to both, which is why it
        // can be checked directly afterwards.
        const QByteArray answer = test::InLimitedChild(
            test::ChildLimit::NoFreeFile, 0,
            [&] {
                const bool ok = rig.session.WriteSettings();
                return QByteArray::number(ok) + ' ' +
                       QByteArray::number(rig.prompter->boxes.size());
            },
            &childOk);
        QVERIFY(childOk);
        QCOMPARE(answer, QByteArray("0 1"));  // not saved, one box
        QCOMPARE(rig.file("ORVX.INI"), QByteArray("Com speed= 2400\r\n"));
    }

    void writeSettings_overADirectory_isReported() {
        Rig rig;
        QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.INI"));
        QVERIFY(!rig.session.WriteSettings());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        // The failed save must not have removed the directory to make room for the file.
        QVERIFY(QFileInfo(rig.session.filePath("ORVX.INI")).isDir());
    }

    void controlModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("curCam");
        QTest::addColumn<QByteArray>("frameStart");
        QTest::addColumn<bool>("timers");
        QTest::addColumn<bool>("blockRead");
        QTest::newRow("KMW") << "KMW" << 0 << QByteArray("\x06\x02", 2) << false << false;
        QTest::newRow("SVW") << "SVW" << 0 << QByteArray("\x02\x04", 2) << true << true;
        // PDM alone puts the camera's ID into the frame: 0x01, then the ID of the current camera,
        // then 0x02. The lengths are given explicitly because these are raw bytes, not text.
        QTest::newRow("PDM") << "PDM" << 3
                             << QByteArray(
                                    "\x01"
                                    "ID3\x02",
                                    5)
                             << true << true;
    }
    void controlModes() {
        QFETCH(QString, mode);
        QFETCH(int, curCam);
        QFETCH(QByteArray, frameStart);
        QFETCH(bool, timers);
        QFETCH(bool, blockRead);
        Rig rig;
        rig.session.table.InitDefaults();
        rig.session.table.chosenCamera = 3;
        rig.session.table.cameraIds[3] = "ID3";
        rig.session.settings.mode = *ControlModeNamed(mode);
        // The rule sets currentCamera from the mode and the table: PDM takes the chosen camera, 3
        // here, and the other two modes give 0. It must run after both are set and before a frame
        // is queued, because the queued bytes already hold the frame's start.
        rig.session.applyCurrentCameraRule();
        QCOMPARE(rig.session.currentCamera, curCam);
        QCOMPARE(rig.session.rules().timeoutTimers, timers);
        QCOMPARE(rig.session.rules().blockRead, blockRead);
        // No port is open: queueing alone builds the frame, so its first bytes can be read from
        // the queue without sending it.
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QVERIFY(rig.session.link.queue().head().bytes.startsWith(frameStart));
    }

    // The port's late report of a failed write reaches the operator as the error word's texts,
    // in a box of the link that does not hold the line.
    void writeFailureAfterWriteReturned_isShownAsTheErrorWord() {
        Rig rig;
        rig.session.OpenPort();
        rig.port->detail = "/dev/ttyUSB0: Input/output error";
        // The failure comes after the write call has already returned, so it cannot be that call's
        // result and has to travel by the port's own report.
        rig.port->failAfterWrite(CE_UNNAMED);
        QCOMPARE(rig.session.linkBoxes.texts(),
                 QStringList{CommErrorText(CE_UNNAMED) + "\n/dev/ttyUSB0: Input/output error"});
        // The error word is back at zero once its texts are shown.
        QCOMPARE(rig.port->errorWord, quint16(0));
    }

    void lostPort_isReportedOnce_heldAndReopenedWithTheSameSettings() {
        Rig rig;
        test::ManualClock clock;
        // With this clock the quiet times pass only when the test advances them, so each tick
        // below happens at an exactly known moment.
        rig.session.link.setClock(clock.fn());
        rig.session.settings.speed = LineSpeed::Baud4800;
        rig.session.OpenPort();
        QVERIFY(!rig.session.offline());
        QSignalSpy changes(&rig.session, &Session::linkStateChanged);
        // One tick of each wait by hand clears the start-up waits; the session's timers are not
        // started in this test.
        rig.session.link.ackWaitTick();
        rig.session.link.answerWaitTick();
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.session.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        rig.session.link.tick();  // the first frame is in flight when the device goes
        rig.port->detail = "/dev/ttyUSB0: Input/output error";
        rig.port->loseDevice();
        // The loss is handled from the event loop, so the box and the OFFLINE state are checked
        // only after this call.
        QCoreApplication::processEvents();
        QCOMPARE(rig.prompter->texts(),
                 QStringList{"デバイスをオープンできない\n/dev/ttyUSB0: Input/output error"});
        QVERIFY(rig.session.conditionLine().endsWith("OFFLINE"));
        QVERIFY(changes.count() >= 1);
        // Ten ACK steps without a reply are a timeout on a live line, so thirty would be enough
        // for three. While the device is away they must not drop the frame in flight or the one
        // behind it.
        for (int i = 0; i < 30; ++i)
            rig.session.link.ackWaitTick();
        QCOMPARE(rig.session.link.queueLength(), 2);

        // A reopen that finds no device is silent: the count of boxes, checked after the
        // successful reopen, is still the one from the loss.
        rig.port->openResult = IE_BADID;
        QVERIFY(!rig.session.tryReopen());
        rig.port->openResult = 0;
        rig.port->calls.clear();
        QVERIFY(rig.session.tryReopen());
        // The port is set up again in full, at the 4800 chosen before the loss and not at the
        // default 9600.
        QCOMPARE(rig.port->calls, (QStringList{"open COM1 1024 128", "flush 0", "flush 1",
                                               "state 4800 8N1", "dtr on"}));
        QCOMPARE(rig.prompter->boxes.size(), 1);
        // The head frame goes out again once the line has been quiet (a reply to it may still
        // come from before), then the rest, each once; the first reply counts once the line
        // stayed quiet after it.
        rig.port->written.clear();
        // No time has passed on the manual clock since the reopen, so this tick must hold the head
        // frame back.
        rig.session.link.tick();
        QVERIFY(rig.port->frames().isEmpty());
        clock.advanceMs(kLateReplyGuardMs);
        rig.session.link.tick();
        QCOMPARE(rig.port->frames().size(), 1);
        clock.advanceMs(kTimer1Ms);
        // This ACK might belong to the sending before the loss. The tick reads it but sends
        // nothing; only after kLateReplyQuietMs with no further bytes does it count, and the
        // second frame goes out.
        rig.port->feed(QByteArray(1, ACK));
        rig.session.link.tick();
        QCOMPARE(rig.port->frames().size(), 1);
        clock.advanceMs(kLateReplyQuietMs);
        rig.session.link.tick();
        QCOMPARE(rig.port->frames().size(), 2);
        clock.advanceMs(kTimer1Ms);
        // The second frame was sent once, after the reopen, so its ACK leaves no doubt and empties
        // the queue in the same tick.
        rig.port->feed(QByteArray(1, ACK));
        rig.session.link.tick();
        QCOMPARE(rig.port->frames().size(), 2);
        QCOMPARE(rig.session.link.queueLength(), 0);
    }

    // The device is back under its name but another program holds it: the panel says so once,
    // naming the holder, keeps trying and takes the device when it is free.
    void reopen_ofADeviceHeldElsewhere_isSaidOnce_andTakenWhenFree() {
        Rig rig;
        rig.session.OpenPort();
        rig.port->loseDevice();
        QCoreApplication::processEvents();
        // The loss itself has shown a box already, so later counts are taken relative to this one.
        const qsizetype boxes = rig.prompter->boxes.size();
        rig.port->openResult = IE_OPEN;
        rig.port->detail = "/dev/ttyUSB0: in use by another program: minicom (process 99)";
        QVERIFY(!rig.session.tryReopen());
        // The same failure again adds no box. That matters because the reopen is tried repeatedly
        // while another program keeps the device.
        QVERIFY(!rig.session.tryReopen());
        QCOMPARE(rig.prompter->boxes.size(), boxes + 1);
        QCOMPARE(rig.prompter->boxes.last().text,
                 "デバイスがすでにオープンされている\n" + rig.port->detail);
        rig.port->openResult = 0;
        QVERIFY(rig.session.tryReopen());
        QCOMPARE(rig.prompter->boxes.size(), boxes + 1);
        QVERIFY(!rig.session.offline());
    }

    // The session's own timers and the port's arrivals drive the link here.
    void sentOnCompletion_theNextFrameFollowsTheAckAfterTheGap_notOnTheTick() {
        Rig rig;
        rig.session.OpenPort();
        rig.session.applyModeTimers();
        rig.session.startLink();
        QVERIFY(rig.session.sendsOnCompletion());
        QTRY_VERIFY(rig.session.link.ackWait() == -1 && rig.session.link.answerWait() == -1);
        // With the tick stopped, a frame that still goes out can only have been sent by the end of
        // a gap.
        rig.session.tickTimer.stop();  // no tick can send from here on
        QElapsedTimer sentAt;
        // The slot restarts the clock at each send. If 7 ms have passed since then, a timer
        // restarted with the send has about 93 of its 100 ms left and the sum stays near 100; one
        // still running in an older phase could give far less.
        QObject::connect(&rig.session, &Session::frameSent, [&] { sentAt.start(); });
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.session.link.QueueReadFrame(0x33, 0x18);
        rig.session.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        QVERIFY(rig.port->frames().isEmpty());  // not from inside the handler: after the gap
        QTRY_COMPARE(rig.port->frames().size(), 1);
        // The ACK wait runs from the send, in phase with it.
        QVERIFY(rig.session.ackTimer.remainingTime() + sentAt.elapsed() >= 90);
        // The ACK is taken inside this call: the queue is down to 2 at once, while the next frame
        // is not yet on the line.
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(rig.session.link.queueLength(), 2);
        QCOMPARE(rig.port->frames().size(), 1);
        QTRY_COMPARE(rig.port->frames().size(), 2);
        // For a read the ACK is only half of the exchange: the frame stays at the head and the
        // answer's wait starts at 50 steps.
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(rig.session.link.answerWait(), 50);
        QVERIFY(rig.session.answerTimer.remainingTime() > 450);  // a coarse timer, within 5 %
        QTest::qWait(20);
        QCOMPARE(rig.port->frames().size(), 2);                     // the answer is awaited
        rig.port->arrive(QByteArray::fromHex("0204321805000000"));  // refused: waited for again
        QCOMPARE(rig.session.link.answerWait(), 50);
        // The refused bytes held the same four answer bytes, 32 18 05 00, but not in a valid
        // frame. BuildFrame makes the valid one, which ends the wait and lets the third frame go.
        rig.port->arrive(BuildFrame(FrameTarget{}, QByteArray::fromHex("32180500")));
        QTRY_COMPARE(rig.port->frames().size(), 3);
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(rig.session.link.queueLength(), 0);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // A frame the camera refuses, or one whose reply a failed read lost, goes again through the
    // same quiet gap as every frame: never from inside the arrival's handling, never sooner
    // than the gap after it.
    void sentOnCompletion_repeatsGoThroughTheQuietGap_data() {
        QTest::addColumn<bool>("readError");
        QTest::newRow("NAK") << false;
        QTest::newRow("read error") << true;
    }
    void sentOnCompletion_repeatsGoThroughTheQuietGap() {
        QFETCH(bool, readError);
        Rig rig;
        QVERIFY(rig.startIdleLink());
        rig.session.tickTimer.stop();
        // The clock is not valid until it is started below, so the slot ignores the first sending
        // and measures only the repeat.
        QElapsedTimer since;
        qint64 gapNs = -1;
        QObject::connect(&rig.session, &Session::frameSent, [&] {
            if (since.isValid())
                gapNs = since.nsecsElapsed();
        });
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QTRY_COMPARE(rig.port->frames().size(), 1);
        since.start();
        if (readError)
            rig.port->arriveReadError();
        else
            rig.port->arrive(QByteArray(1, NAK));
        // Checked straight after the arrival returns, before the event loop runs: a repeat sent
        // from inside the handling would already make this 2.
        QCOMPARE(rig.port->frames().size(), 1);
        QTRY_COMPARE(rig.port->frames().size(), 2);
        // The repeat is the same frame byte for byte, not the next one or a newly built variant.
        QCOMPARE(rig.port->frames().at(1), rig.port->frames().at(0));
        // The constant is in milliseconds and the measurement in nanoseconds, so a gap of 1 ms is
        // compared as 1 000 000.
        QVERIFY2(gapNs >= kMinSendGapMs * 1'000'000LL, qPrintable(QString::number(gapNs)));
    }

    // The ACK's arrival starts the quiet gap; the next frame goes when it ends, and only then
    // are the observers told of the exchange it follows (in their order, the monitor first
    // seeing the ACK): what they do cannot lengthen the gap.
    void sentOnCompletion_theNextFrameGoesBeforeTheObserversAreTold() {
        Rig rig;
        QVERIFY(rig.startIdleLink());
        rig.session.tickTimer.stop();
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.session.link.QueueWriteFrame(0x30, 0x19, 2, 0);
        QTRY_COMPARE(rig.port->frames().size(), 1);
        QStringList told;
        // Each note carries the number of frames written at that moment, which shows whether the
        // next frame was on the line before or after an observer ran.
        auto tell = [&](const QString& what) {
            told << QStringLiteral("%1 (%2 on the line)").arg(what).arg(rig.port->frames().size());
        };
        QObject::connect(&rig.session, &Session::bytesReceived, [&] { tell("received"); });
        QObject::connect(&rig.session, &Session::linkExchange, [&](const LinkExchange& step) {
            if (step.kind == LinkExchange::Acked)
                tell("acked");
        });
        QObject::connect(&rig.session, &Session::frameSent, [&] { tell("sent"); });
        QObject::connect(&rig.session.confirmed, &ConfirmedState::stateChanged,
                         [&](EntryRef p) {
                             if (p == EntryRef(Scene::RedGain))
                                 tell("red gain confirmed");
                         });
        QElapsedTimer since;
        since.start();
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(told, QStringList{});  // nobody yet: the gap runs
        QTRY_COMPARE(rig.port->frames().size(), 2);
        const qint64 gapNs = since.nsecsElapsed();
        // All four notes say 2: the second frame was written before the first of them ran. The
        // signal for that frame comes last, after the news of the exchange it follows, so
        // observers still see the steps in their logical order.
        QCOMPARE(told, (QStringList{"received (2 on the line)", "red gain confirmed (2 on the line)",
                                    "acked (2 on the line)", "sent (2 on the line)"}));
        QVERIFY2(gapNs >= kMinSendGapMs * 1'000'000LL, qPrintable(QString::number(gapNs)));
        // With nothing to send after it, an ACK is told at once.
        told.clear();
        // This ACK is for the second frame and leaves the queue empty. There is no gap to protect,
        // so the notes are there as soon as the call returns.
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(told, (QStringList{"received (2 on the line)", "acked (2 on the line)"}));
    }

    // The gap's timer is armed early by how late its wakes came and the rest waited out: once
    // it has learnt a large lateness (an event loop held 30 us past each gap's end), it still
    // never ends before its time.
    void sendGap_neverEndsBeforeItsTime_data() {
        QTest::addColumn<int>("micros");
        QTest::newRow("shorter than the largest lead") << 60;
        QTest::newRow("the quiet gap") << 1000;
        QTest::newRow("a few milliseconds") << 2500;
    }
    void sendGap_neverEndsBeforeItsTime() {
        QFETCH(int, micros);
        QElapsedTimer since;
        // Starting from the largest value lets the first firing set the minimum. The shortest gap
        // is what counts, since an average would hide a single early end.
        qint64 shortestNs = std::numeric_limits<qint64>::max();
        int fired = 0;
        SendGap gap([&] {
            shortestNs = std::min(shortestNs, since.nsecsElapsed());
            ++fired;
        });
        for (int round = 1; round <= 40; ++round) {
            since.start();
            gap.start(micros);
            // For the first 24 rounds this loop handles no events until 30 us past the end, so the
            // timer's wake is always late: with 60 us it spins until 90 000 ns. The last 16 rounds
            // leave the event loop free, and there a lead learnt too large would show as an early
            // end.
            while (round <= 24 && since.nsecsElapsed() < micros * 1000LL + 30'000) {
            }
            while (fired < round && since.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Each start must give exactly one firing; a second one from the same gap would put
            // the count ahead of the round.
            QCOMPARE(fired, round);
        }
        QVERIFY2(shortestNs >= micros * 1000LL, qPrintable(QString::number(shortestNs)));
    }

    void sentOnCompletion_anUnacknowledgedFrameTimesOutAfterOneSecond() {
        Rig rig;
        QVERIFY(rig.startIdleLink());
        QElapsedTimer since;
        QObject::connect(&rig.session, &Session::frameSent, [&] { since.start(); });
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session.linkBoxes.open().isEmpty(), 3000);
        const qint64 waited = since.elapsed();  // ten steps of a coarse 100 ms timer
        // Coarse timers may be 5 % early, so ten steps can take as little as 950 ms; the lower
        // limit leaves a little below that. The upper one is wide for a busy machine but still
        // shows that the wait ended after about one second.
        QVERIFY2(waited >= 940 && waited < 1500, qPrintable(QString::number(waited)));
        QCOMPARE(rig.session.linkBoxes.texts(), QStringList{"No Acknowledge"});
        QVERIFY(rig.prompter->boxes.isEmpty());
        // A frame that timed out is dropped, not kept for another try, so it cannot block those
        // queued after it.
        QCOMPARE(rig.session.link.queueLength(), 0);
    }

    void pacedByTheTick_arrivalsWaitForTheTick() {
        Rig rig;
        Preferences prefs;
        prefs.paceByTick = true;
        rig.session.setPreferences(prefs);
        QVERIFY(!rig.session.sendsOnCompletion());
        rig.session.OpenPort();
        rig.session.startLink();
        rig.session.shutDownLink();  // the test is the tick
        rig.session.startLink();
        rig.session.tickTimer.stop();
        // The waits are cleared by hand, and from here each step of the link is a call made by the
        // test.
        rig.session.link.ackWaitTick();
        rig.session.link.answerWaitTick();
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        rig.session.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        QTest::qWait(20);
        QVERIFY(rig.port->frames().isEmpty());
        rig.session.link.tick();
        QCOMPARE(rig.port->frames().size(), 1);
        // The count of reads shows that the arrival is not even looked at: the ACK stays in the
        // port until the next tick, and the queue keeps both frames.
        const int reads = rig.port->reads;
        rig.port->arrive(QByteArray(1, ACK));
        QTest::qWait(20);
        QCOMPARE(rig.port->reads, reads);
        QCOMPARE(rig.session.link.queueLength(), 2);
        rig.session.link.tick();  // reads the ACK and sends the next in the same tick
        QCOMPARE(rig.session.link.queueLength(), 1);
        QCOMPARE(rig.port->frames().size(), 2);
        // Back to sending on completion: the next ACK is taken as it arrives.
        rig.session.setPreferences(Preferences{});
        // The change of preferences acts on the running link: the frame still in flight was sent
        // by a tick, yet its ACK is handled inside this call.
        rig.port->arrive(QByteArray(1, ACK));
        QCOMPARE(rig.session.link.queueLength(), 0);
    }

    void oneWay_sendsOneFramePerTick_whateverThePacing() {
        Rig rig;
        rig.session.settings.mode = ControlMode::OneWay;
        // Checked with the default preferences, which choose sending on completion in the two-way
        // mode tested above: here the mode overrides them.
        QVERIFY(rig.session.sendsOnCompletion() == false);
        rig.session.OpenPort();
        rig.session.applyModeTimers();
        QVERIFY(!rig.session.ackTimer.isActive());
        QList<qint64> at;
        QElapsedTimer since;
        since.start();
        QObject::connect(&rig.session, &Session::frameSent, [&] { at << since.elapsed(); });
        for (int i = 0; i < 3; ++i)
            rig.session.link.QueueWriteFrame(0x30, 0x18, i, 0);
        rig.session.link.QueueStoreCommand();
        rig.session.link.QueueStoreCommand();
        // The clock is already running at this point, so the first time measured includes the wait
        // for the first tick: queued frames do not go out at once when the link starts. No ACK is
        // ever fed, and the later frames go all the same.
        rig.session.startLink();
        QTRY_COMPARE(at.size(), 3);
        QVERIFY(at.at(2) - at.at(1) >= 30);
        QVERIFY(at.at(0) >= 30);
    }

    // The start-up in its order: leftovers gone and settings read before the windows are told to
    // show the defaults, the port opened after that, and the link running even when the port
    // could not be opened.
    void start_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("openResult");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("curCam");
        QTest::addColumn<bool>("timers");
        QTest::newRow("no settings file")
            << QByteArray() << 0 << "NTSC  COM1  9600  SVW" << 0 << true;
        QTest::newRow("PAL COM2 4800 PDM")
            << QByteArray(
                   "Camera system= PAL\r\nCom number= COM2\r\nCom speed= 4800\r\n"
                   "Control mode= PDM\r\n")
            << 0 << "PAL  COM2  4800  PDM" << 1 << true;
        QTest::newRow("KMW") << QByteArray("Control mode= KMW\r\n") << 0 << "NTSC  COM1  9600  KMW"
                             << 0 << false;
        QTest::newRow("port missing")
            << QByteArray() << int(IE_BADID) << "NTSC  COM1  9600  SVW" << 0 << true;
    }
    void start() {
        QFETCH(QByteArray, ini);
        QFETCH(int, openResult);
        QFETCH(QString, condition);
        QFETCH(int, curCam);
        QFETCH(bool, timers);
        Rig rig;
        if (!ini.isEmpty())
            rig.writeFile("ORVX.INI", ini);
        // A leftover with a random ending after the settings file's name; start() has to remove it
        // before it announces the defaults.
        rig.writeFile("ORVX.INI.a1B2c3", "x");
        rig.port->openResult = openResult;
        // A choice that differs from the default shows that the table is really reset: the
        // expected text below says "of 1", not "of 5".
        rig.session.table.chosenCamera = 5;
        // The slot writes into the port's own list of calls, so one list gives the order of the
        // announcement and the opening. The later comparison fails if the port is opened first.
        QObject::connect(&rig.session, &Session::defaultsLoaded, [&] {
            rig.port->calls << QStringLiteral("loaded %1, camera %2 of %3, leftover %4")
                                   .arg(ConditionText(rig.session.settings))
                                   .arg(rig.session.currentCamera)
                                   .arg(rig.session.table.chosenCamera)
                                   .arg(QFile::exists(rig.session.filePath("ORVX.INI.a1B2c3")));
        });
        rig.session.start();

        const QStringList fields = condition.split(QStringLiteral("  "));
        const QString port = fields.at(1);
        const QString speed = fields.at(2);
        // For the PDM row this gives "loaded PAL  COM2  4800  PDM, camera 1 of 1, leftover 0" and
        // then "open COM2 1024 128". Port and speed are taken from the condition, whose fields are
        // separated by two spaces.
        QStringList want{
            QStringLiteral("loaded %1, camera %2 of 1, leftover 0").arg(condition).arg(curCam),
            "open " + port + " 1024 128"};
        // After a failed open nothing more is asked of the port, so the list ends there. One box
        // reports it, and the timers must still run.
        if (openResult == 0)
            want << "flush 0"
                 << "flush 1"
                 << "state " + speed + " 8N1"
                 << "dtr on";
        QCOMPARE(rig.port->calls, want);
        QCOMPARE(rig.prompter->boxes.size(), openResult == 0 ? 0 : 1);
        QCOMPARE(rig.session.offline(), openResult != 0);
        QVERIFY(rig.session.tickTimer.isActive());
        QCOMPARE(rig.session.ackTimer.isActive(), timers);
        QCOMPARE(rig.session.answerTimer.isActive(), timers);
    }

    // New settings: the link stops and the port closes, the settings are in force before they
    // are written (a failed write is reported and the rest goes on), the control mode follows,
    // and the port opens with them before the link runs again.
    void applySettings_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("iniWritable");
        QTest::addColumn<int>("curCam");
        QTest::addColumn<bool>("timers");
        QTest::addColumn<char>("frameStart");
        QTest::newRow("to PDM") << "PDM" << true << 1 << true << '\x01';
        QTest::newRow("to KMW") << "KMW" << true << 0 << false << '\x06';
        QTest::newRow("settings file unwritable") << "SVW" << false << 0 << true << '\x02';
    }
    void applySettings() {
        QFETCH(QString, mode);
        QFETCH(bool, iniWritable);
        QFETCH(int, curCam);
        QFETCH(bool, timers);
        QFETCH(char, frameStart);
        Rig rig;
        if (!iniWritable)
            QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.INI"));
        rig.session.start();
        // Waiting for the idle link keeps the start-up waits out of what follows, so the lists
        // cleared next hold only what applySettings() causes.
        QTRY_VERIFY(rig.session.link.ackWait() == -1 && rig.session.link.answerWait() == -1);
        rig.port->calls.clear();
        rig.prompter->boxes.clear();  // an unreadable settings file at start-up
        // Each note is a snapshot of the condition, camera, link and boxes, placed among the
        // port's calls. It shows what was already done at the time of the signal, not only that
        // the signal came.
        const auto note = [&](const char* what) {
            rig.port->calls << QStringLiteral("%1: %2, camera %3, link %4, boxes %5")
                                   .arg(QLatin1String(what), rig.session.conditionLine())
                                   .arg(rig.session.currentCamera)
                                   .arg(rig.session.tickTimer.isActive())
                                   .arg(rig.prompter->boxes.size());
        };
        QObject::connect(&rig.session, &Session::settingsChanged, [&] { note("changed"); });
        QObject::connect(&rig.session, &Session::settingsApplied, [&] { note("applied"); });
        const Settings next{TvSystem::Pal, ComPort::Com2, LineSpeed::Baud4800,
                            *ControlModeNamed(mode)};
        rig.session.applySettings(next);

        const QString shown = "PAL  COM2  4800  " + mode + "  OFFLINE";
        const int box = iniWritable ? 0 : 1;
        // The differences between the two notes fix the order. At "changed" the new settings are
        // in force, but the camera is still 0 and no box has been shown; at "applied" the camera
        // follows the mode, for example 1 for PDM, and a failed write has given its box. Both say
        // OFFLINE and link 0, so observers run with the port closed.
        QCOMPARE(
            rig.port->calls,
            (QStringList{"dtr off", "close",
                         QStringLiteral("changed: %1, camera 0, link 0, boxes 0").arg(shown),
                         QStringLiteral("applied: %1, camera %2, link 0, boxes %3")
                             .arg(shown)
                             .arg(curCam)
                             .arg(box),
                         "open COM2 1024 128", "flush 0", "flush 1", "state 4800 8N1", "dtr on"}));
        // The settings hold for this run even when they could not be written.
        QCOMPARE(rig.session.settings, next);
        QCOMPARE(rig.prompter->boxes.size(), box);
        if (iniWritable)
            QCOMPARE(rig.file("ORVX.INI"),
                     ("Camera system= PAL\r\nCom number= COM2\r\nCom speed= 4800\r\n"
                      "Control mode= " +
                      mode + "\r\n")
                         .toLatin1());
        QVERIFY(!rig.session.offline());
        QVERIFY(rig.session.tickTimer.isActive());
        QCOMPARE(rig.session.ackTimer.isActive(), timers);
        QCOMPARE(rig.session.answerTimer.isActive(), timers);
        // The link runs again, framing for the new mode.
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QTRY_COMPARE(rig.port->frames().size(), 1);
        // The first byte tells the modes apart, so this fails if the link still frames for the
        // mode before the change.
        QCOMPARE(rig.port->frames().first().at(0), frameStart);
    }

    // What the link sends and reads reaches observers as the session's signals, byte for byte.
    void lineTraffic_isAnnouncedAsSignals() {
        Rig rig;
        // Both spies are connected before start(), so traffic from the start-up would be counted
        // as well; the sizes of 1 below also mean that none was announced.
        QSignalSpy sent(&rig.session, &Session::frameSent);
        QSignalSpy received(&rig.session, &Session::bytesReceived);
        rig.session.start();
        QTRY_VERIFY(rig.session.link.ackWait() == -1 && rig.session.link.answerWait() == -1);
        rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), rig.port->frames().first());
        rig.port->arrive(QByteArray(1, ACK));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray(1, ACK));
    }

    void portClosedOnPurpose_isNotReopened() {
        Rig rig;
        rig.session.OpenPort();
        rig.session.ClosePort();
        QVERIFY(!rig.session.tryReopen());
        // tryReopen() is for a device that was lost. After ClosePort() it returns false without
        // touching the port, so the one open in the list is the test's own.
        QCOMPARE(rig.port->calls.count("open COM1 1024 128"), 1);
    }
};

// This main makes an application object without a display, which is enough for the event loop that
// the timers and signals need.
QTEST_GUILESS_MAIN(SessionTest)
#include "test_session.moc"
