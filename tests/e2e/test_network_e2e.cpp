// The panel on a network line: ser2net on the loopback, serving orvex-camsim's
// pseudo-terminal, raw and with RFC 2217.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "app/Session.h"
#include "detail/SetupDialog.h"
#include "link/LinePort.h"
#include "main/MainWindow.h"
#include "support/CamSimState.h"
#include "support/FrameText.h"
#include "support/HeldValues.h"
#include "support/ScriptedPrompter.h"
#include "support/Ser2netProcess.h"
#include "support/SimProcess.h"
#include "support/TcpPeer.h"
#include "support/UiRig.h"

using namespace orvex;
using namespace orvex::test;

namespace {

// Declaration order matters: `dir` comes first because the simulator and the server are built from
// its path, and so it is also removed last. `prompter` is a plain pointer because startPanel()
// hands ownership to the Session; it is valid for the tests' checks as long as `s` lives.
struct NetRig {
    QTemporaryDir dir;
    SimProcess sim{QStringLiteral(CAMSIM_EXE), dir.path()};
    Ser2netProcess server{dir.path()};
    ScriptedPrompter* prompter = new ScriptedPrompter;
    std::unique_ptr<Session> s;
    std::unique_ptr<ui::MainWindow> main;

    // Torn down from the panel outwards. The window refers to the Session, so it goes first; the
    // Session goes while the server still runs, and the simulator stops last because the server
    // has its pseudo-terminal open.
    ~NetRig() {
        main.reset();
        s.reset();
        server.stop();
        sim.stop();
    }

    // The camera on its pseudo-terminal and ser2net in front of it.
    bool startLine(bool rfc2217, const QStringList& simOptions = {}) {
        // qFatal ends the whole run, so a machine without ser2net cannot pass for one where these
        // tests succeeded.
        if (Ser2netProcess::program().isEmpty())
            qFatal("ser2net is not installed (scripts/deps.sh installs it)");
        // The simulator has to be up first: server.start() is given the path of its
        // pseudo-terminal. If the simulator fails, the && leaves the server unstarted.
        return sim.start(simOptions) && server.start(sim.link(), rfc2217);
    }

    // The panel, started as the program starts it, on this network line.
    void startPanel(const QString& line, const QByteArray& ini = QByteArray()) {
        // The file object lives only inside this block, so the text is flushed and closed before
        // the Session is built on the same directory. With an empty `ini` no file is written at
        // all.
        if (!ini.isEmpty()) {
            QFile f(QDir(dir.path()).filePath(QStringLiteral("ORVX.INI")));
            f.open(QIODevice::WriteOnly);
            f.write(ini);
        }
        // The unique_ptr takes over the prompter, so startPanel() may run only once for each rig:
        // a second call would give the same object two owners.
        s = std::make_unique<Session>(std::make_unique<LinePort>(),
                                      std::unique_ptr<Prompter>(prompter), dir.path());
        // The network line is set before the window exists, so that it is already in place when
        // start() runs.
        Preferences prefs;
        prefs.networkLine = line;
        s->setPreferences(prefs);
        main = std::make_unique<ui::MainWindow>(*s);
        main->onExit = [] {};
        main->start();
    }
    bool online(int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return !s->offline(); }, timeoutMs);
    }
    // An empty queue alone is not enough: the last frame may have left it and still be waiting for
    // its ACK or its answer. The link is idle only when both waits read -1 as well.
    bool waitIdle(int timeoutMs = 30000) {
        return QTest::qWaitFor(
            [&] {
                return s->link.queueLength() == 0 && s->link.ackWait() == -1 &&
                       s->link.answerWait() == -1;
            },
            timeoutMs);
    }

    // The line speed of the camera's end, as the pseudo-terminal has it.
    int farBaud() const {
        // The simulator's path may be a symbolic link, so it is resolved to the device itself.
        // Terminal settings belong to the device and not to a descriptor, so this second open sees
        // the speed ser2net has set. O_NOCTTY keeps it from becoming the test's controlling
        // terminal.
        const QByteArray path = QFile::encodeName(QFileInfo(sim.link()).canonicalFilePath());
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        termios t{};
        const int r = ::tcgetattr(fd, &t);
        ::close(fd);
        if (r != 0)
            return -1;
        // Gives -1 when the terminal cannot be opened or queried and 0 for a speed outside these
        // three, so a failed comparison shows which of the two happened.
        switch (cfgetospeed(&t)) {
            case B2400:
                return 2400;
            case B4800:
                return 4800;
            case B9600:
                return 9600;
            default:
                return 0;
        }
    }

    // Reads the simulator's state afresh on each call, so counts taken after more traffic are
    // current. With no camera in the state it gives a default-constructed one.
    CamSimState::Camera camera() const { return sim.state().cameras.value(0); }
};

// The frames the simulator logged as received writes, in order ("30/18 EC 00").
QStringList writesLogged(const QByteArray& log) {
    // " write " is 7 characters long, so at + 7 is where the frame begins, and 11 characters hold
    // exactly one register write: "30/18 EC 00" is 5 + 1 + 2 + 1 + 2.
    QStringList out;
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf(" write ");
        if (line.contains(" rx ") && at > 0)
            out << QString::fromLatin1(line.mid(at + 7, 11));
    }
    return out;
}

// Questions are left out, so an empty result means that nothing but questions was shown. Several
// boxes are joined with " | ", which the restart test looks for to tell one box from more.
QString problems(const ScriptedPrompter& p) {
    QStringList out;
    for (const auto& b : p.boxes) {
        if (b.type != Prompter::Question)
            out << b.text;
    }
    return out.join(QStringLiteral(" | "));
}

// The longest the event loop went without running a 10 ms timer, while waiting this long.
int longestStall(int forMs, const std::function<bool()>& until = nullptr) {
    // `clock` limits the whole wait, while `gap` is restarted at each tick and so holds the time
    // since the last one. An undisturbed loop gives about 10; a handler that blocks for 300 ms
    // delays the next tick and gives about 300.
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    tick.start();
    // An empty `until` tests false, so without a condition the loop runs for the full `forMs`.
    // qWait() is what runs the event loop, and with it the timer.
    while (clock.elapsed() < forMs && !(until && until()))
        QTest::qWait(5);
    return static_cast<int>(longest);
}

}  // namespace

// Each test body builds its own NetRig, with a new directory, simulator, server and panel, so the
// tests share no state and can run singly or in any order.
class NetworkEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void raw_blockReadAndWrite_roundTripExact() {
        NetRig rig;
        QVERIFY(rig.startLine(false));
        rig.startPanel(rig.server.line());
        QVERIFY(rig.online());
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        QVERIFY(rig.waitIdle());
        // Checked before the write: the value can only match the simulator's if the block read has
        // filled the panel, and the block write then sends those same values back.
        QCOMPARE(rig.main->findChild<QScrollBar*>("VScroll1")->value(),
                 -15);  // the simulator's master black
        QCOMPARE(UiRig::text(rig.main.get(), "GainBDsp"), QStringLiteral("-10"));
        rig.main->findChild<QAction*>("BlockWrite")->trigger();
        QVERIFY(rig.waitIdle());
        const CamSimState state = rig.sim.state();
        // Comes before the counts, so that a state that could not be read fails with its own error
        // text and not as a wrong number of writes.
        QVERIFY2(state.ok(), qPrintable(state.error));
        QCOMPARE(rig.camera().count("writes"), 36);
        QCOMPARE(rig.camera().count("mismatches"), 0);
        QCOMPARE(state.violationTotal(), 0);
        QCOMPARE(problems(*rig.prompter), QString());
    }

    // farBaud() knows just these three speeds; a row for another one also needs a case there, or
    // the far end would read as 0.
    void rfc2217_roundTripExact_andTheFarEndRunsAtThePanelsSpeed_data() {
        QTest::addColumn<int>("baud");
        QTest::newRow("2400") << 2400;
        QTest::newRow("4800") << 4800;
        QTest::newRow("9600") << 9600;
    }
    void rfc2217_roundTripExact_andTheFarEndRunsAtThePanelsSpeed() {
        QFETCH(int, baud);
        NetRig rig;
        // The simulator's option and the panel's INI line carry the same speed, so both ends agree
        // from the first frame.
        QVERIFY(rig.startLine(true, {"--baud", QString::number(baud)}));
        rig.startPanel(rig.server.line(), "Com speed= " + QByteArray::number(baud) + "\r\n");
        QVERIFY(rig.online());
        // Retried, because being online does not show that ser2net has already put the requested
        // speed on the pseudo-terminal.
        QTRY_COMPARE(rig.farBaud(), baud);
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        // A byte at 2400 takes four times as long as at 9600, hence twice the usual limit.
        QVERIFY(rig.waitIdle(60000));
        QCOMPARE(rig.main->findChild<QScrollBar*>("VScroll1")->value(), -15);
        QCOMPARE(UiRig::text(rig.main->processWindow(), "ScFvalue"), QStringLiteral("-5"));
        rig.main->findChild<QAction*>("BlockWrite")->trigger();
        QVERIFY(rig.waitIdle(60000));
        const CamSimState state = rig.sim.state();
        QCOMPARE(rig.camera().count("writes"), 36);
        QCOMPARE(rig.camera().count("mismatches"), 0);
        QVERIFY2(state.violationTotal() == 0, qPrintable(state.violationSummary()));
        QCOMPARE(problems(*rig.prompter), QString());
        // Read once more after the traffic: the speed has to hold through the block read and the
        // block write, not just at opening.
        QCOMPARE(rig.farBaud(), baud);
    }

    // ser2net stands still for three seconds in the middle of a stream of adjustments under a
    // camera that refuses many frames with NAK: what the panel sent meanwhile reaches the camera
    // late, and the replies come back in a burst. Nothing is marked confirmed that the camera
    // does not hold, and after the burst every frame waits for its own reply.
    void stoppedServer_underNaks_confirmsOnlyWhatTheCameraHolds() {
        NetRig rig;
        QVERIFY(rig.startLine(false, {"--seed", "4", "--nak-rate", "0.3"}));
        rig.startPanel(rig.server.line());
        QVERIFY(rig.online());
        // Lets the frames of the start-up finish, so that the adjustments begin on an idle link.
        QVERIFY(rig.waitIdle());
        paintAcrossAStop(
            *rig.s, 4, [&] { return rig.server.pause(); }, [&] { return rig.server.resume(); });
        QVERIFY(rig.waitIdle());
        // A paused server, unlike the stopped one in the restart test, must not take the panel
        // offline.
        QVERIFY(!rig.s->offline());
        QCOMPARE(confirmedButNotHeld(*rig.s, 0, rig.camera()), QStringList());
        // Equal texts can share one box with a count, so the counts are added and not the boxes:
        // one "No Acknowledge" box with a count of 3 stands for three frames given up.
        qint64 givenUp = 0;
        for (const LinkBoxes::Box& b : rig.s->linkBoxes.open())
            givenUp += b.text == QLatin1String("No Acknowledge") ? b.count : 0;
        const CamSimState state = rig.sim.state();
        // At least two frames must have been given up; otherwise the pause did not bite and the
        // limit below would prove little.
        QVERIFY(givenUp >= 2);
        // When the panel gives a frame up and goes on, the camera may still owe the reply to it,
        // so each frame given up excuses at most one "ack-pending". The next check allows no
        // violation of another kind.
        QVERIFY2(state.violation("ack-pending") <= givenUp, qPrintable(state.violationSummary()));
        QCOMPARE(state.violationTotal(), state.violation("ack-pending"));
    }

    void rfc2217_setupDialogSpeedChange_reachesTheFarEnd() {
        NetRig rig;
        QVERIFY(rig.startLine(true));
        rig.startPanel(rig.server.line());
        QVERIFY(rig.online());
        QTRY_COMPARE(rig.farBaud(), 9600);
        rig.main->showSetup();
        // The reference is used across both showSetup() calls, so the test relies on the window
        // keeping one dialog and not building a new one each time.
        ui::SetupDialog& d = *rig.main->setupDialog();
        UiRig::click(&d, "Option2(1)");
        UiRig::click(&d, "Ok");
        // This can succeed at once if the session has not yet gone offline to reopen the line; the
        // far end's speed on the next line is the real proof.
        QVERIFY(rig.online());
        QTRY_COMPARE(rig.farBaud(), 2400);
        UiRig::click(&d, "Option2(4)");  // still pending: the dialog is hidden
        rig.main->showSetup();
        // The choice clicked while the dialog was hidden must not win: after this click and Ok the
        // far end has to run at 4800.
        UiRig::click(&d, "Option2(2)");
        UiRig::click(&d, "Ok");
        QVERIFY(rig.online());
        QTRY_COMPARE(rig.farBaud(), 4800);
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(-20);
        QVERIFY(rig.waitIdle());
        // -20 as a signed byte is 256 - 20 = 236 = 0xEC, and it sits in the high byte of the word,
        // so 0xEC00. That it arrives shows that frames get through at the new speed.
        QCOMPARE(rig.camera().word(0x18), 0xEC00);
        QCOMPARE(rig.main->findChild<QLabel*>("Condition")->text(),
                 QStringLiteral("NTSC  COM1  4800  SVW"));
        QCOMPARE(problems(*rig.prompter), QString());
    }

    void serverRestartedMidBlockWrite_everyFrameArrivesOnceInOrder_data() {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("raw") << false;
        QTest::newRow("rfc2217") << true;
    }
    void serverRestartedMidBlockWrite_everyFrameArrivesOnceInOrder() {
        QFETCH(bool, rfc2217);
        NetRig rig;
        QVERIFY(rig.startLine(rfc2217, {"--log"}));
        rig.startPanel(rig.server.line());
        QVERIFY(rig.online());
        rig.main->findChild<QAction*>("BlockWrite")->trigger();
        // Taken before the event loop runs again, while all 36 frames are still queued. These
        // texts are what the simulator's log is compared with at the end.
        const QStringList sent = FrameTexts(rig.s->link.queue());
        QCOMPARE(sent.size(), 36);
        // With 24 or fewer left, at least 12 of the 36 frames have gone out, so the server stops
        // in the middle of the block.
        QVERIFY(QTest::qWaitFor([&] { return rig.s->link.queueLength() <= 24; }, 10000));
        rig.server.stop();
        QVERIFY(QTest::qWaitFor([&] { return rig.s->offline(); }, 5000));
        QVERIFY(rig.main->findChild<QLabel*>("Condition")->text().endsWith("OFFLINE"));
        QTest::qWait(1500);  // nothing times out while it is gone
        const int waiting = rig.s->link.queueLength();
        // The rest of the block must still be queued while offline; with nothing waiting, the
        // restart would prove nothing.
        QVERIFY(waiting > 0);
        const QString box = problems(*rig.prompter);  // the one box besides the question
        // Only the start is compared, up to the line's name; the reason that follows is left open.
        // No " | " means there is just one box.
        QVERIFY2(box.startsWith("デバイスをオープンできない\n" + rig.server.line() + ": ") &&
                     !box.contains(" | "),
                 qPrintable(box));

        QVERIFY(rig.server.restart());
        QVERIFY(rig.online(5000));
        QVERIFY(rig.waitIdle());
        QVERIFY(!rig.main->findChild<QLabel*>("Condition")->text().endsWith("OFFLINE"));
        QStringList want;  // the simulator logs register writes; the title is counted apart
        for (const QString& f : sent) {
            // A quote mark in the frame's text marks the title. The other frames are cut to the
            // same 11 characters that writesLogged() takes, so the two lists can be compared
            // directly.
            if (!f.contains(QLatin1Char('\'')))
                want << f.left(11);
        }
        // Comparing whole lists catches a lost frame, a repeated one and a changed order alike,
        // including the frame that was under way when the server stopped.
        QCOMPARE(writesLogged(rig.sim.log()), want);
        // The same text as before the restart: coming back online has added no box.
        QCOMPARE(problems(*rig.prompter), box);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    // Lines that never come up: one clear box, a window that keeps answering, and no more
    // boxes while the panel tries again every second.
    void lineThatNeverComesUp_oneBox_andTheWindowKeepsAnswering_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("box");
        // Two schemes with two kinds of server give four rows; the two silent-server rows follow
        // separately because the schemes expect different boxes there.
        for (const char* scheme : {"tcp", "rfc2217"}) {
            QTest::addRow("%s nothing listening", scheme) << scheme << "none"
                                                          << "デバイスをオープンできない\n";
            QTest::addRow("%s host unknown", scheme) << scheme << "unknown"
                                                     << "デバイスをオープンできない\n";
        }
        QTest::addRow("rfc2217 silent server") << "rfc2217"
                                               << "silent"
                                               << "デバイスをオープンできない\n";
        // A raw line has no handshake of its own: a silent server is a silent camera.
        QTest::addRow("tcp silent server") << "tcp"
                                           << "silent"
                                           << "No Acknowledge";
    }
    void lineThatNeverComesUp_oneBox_andTheWindowKeepsAnswering() {
        QFETCH(QString, scheme);
        QFETCH(QString, server);
        QFETCH(QString, box);
        NetRig rig;
        TcpPeer peer;
        const ClosedPort closed;
        QString line;
        if (server == "unknown") {
            // The top-level name "invalid" is reserved and never resolves, so the lookup fails on
            // any network.
            line = scheme + "://no-such-camera-host.invalid:2001";
        } else if (server == "silent") {
            // The port is open, so the connection itself succeeds, but nothing is ever said on it.
            QVERIFY(peer.listen());
            line = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(peer.port());
        } else {
            QVERIFY(closed.port() != 0);
            line = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(closed.port());
        }
        QElapsedTimer clock;
        clock.start();
        rig.startPanel(line);
        QVERIFY(clock.elapsed() < 1000);  // the window is up without waiting for the line
        // Gives the link a frame to send. On the raw line with a silent server the expected box
        // comes from a frame that gets no ACK, not from opening the port.
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(5);
        // The port's boxes are the prompter's; "No Acknowledge" is a box of the link's own.
        const auto texts = [&] {
            QStringList out = rig.s->linkBoxes.texts();
            for (const auto& b : rig.prompter->boxes)
                out << b.text;
            return out;
        };
        // Ends as soon as the first box is there, or after 8 seconds, so the stall is measured
        // over the whole attempt to open the line.
        const int stall = longestStall(8000, [&] { return !texts().isEmpty(); });
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].startsWith(box), qPrintable(texts()[0]));
        // "No Acknowledge" comes from a line that did open, so it names no line and the panel is
        // not offline.
        if (box != "No Acknowledge") {
            QVERIFY2(texts()[0].contains(line + ": "), qPrintable(texts()[0]));
            QVERIFY(rig.main->findChild<QLabel*>("Condition")->text().endsWith("OFFLINE"));
        }
        // These five seconds span several of the one-second retries. 250 ms is 25 missed ticks of
        // the 10 ms timer, well above ordinary jitter. The count of boxes is then taken again to
        // show that the retries added none.
        QVERIFY2(longestStall(5000) < 250 && stall < 250, "the event loop stalled");
        QCOMPARE(texts().size(), 1);
    }
};

QTEST_MAIN(NetworkEndToEndTest)
#include "test_network_e2e.moc"
