/*
 * Checks the control panel from start to exit against a fake port and a prompter that records each
 * message box and gives scripted answers. A test builds a UiRig, with a settings text if it needs
 * one, and either takes the panel as the rig prepared it or calls start() itself. It then works
 * the controls and compares the port calls, queue, timers, files and labels. Tests that follow the
 * link closely stop the timers and call the tick methods by hand, so the order of events is fixed.
 */
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

#include "ControlTips.h"
#include "detail/PreferencesDialog.h"
#include "detail/TrafficWindow.h"
#include "link/PortErrors.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Every named widget of a window: its kind, what it shows, where, in what size of type,
// whether it is enabled and shown within the window, and the tooltip it shows now (the times in it
// left out: the two panels were not made in the same second).
QStringList describe(QWidget* window, const QList<ui::ControlTips*>& tips) {
    // Static, so the pattern is compiled once for the many calls.
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    // The first ControlTips object with a text for the widget wins. The widget's own tooltip is
    // the fallback, so a tip set either way gets into the comparison.
    auto tipOf = [&tips](QWidget* w) {
        for (const ui::ControlTips* t : tips) {
            const QString tip = t->tipFor(w);
            if (!tip.isEmpty())
                return tip;
        }
        return w->toolTip();
    };
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Qt gives its internal helper widgets names beginning with qt_. They and the unnamed ones
        // cannot be told apart by name in a failure message.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Stays empty for other kinds of widget, which are then compared by place, font, state and
        // tooltip.
        QString shows;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            shows = b->text() + (b->isChecked() ? QStringLiteral(" [x]") : QString());
        else if (auto* l = qobject_cast<QLabel*>(w))
            shows = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shows = e->text();
        else if (auto* s = qobject_cast<QAbstractSlider*>(w))
            shows =
                QStringLiteral("%1 in %2..%3").arg(s->value()).arg(s->minimum()).arg(s->maximum());
        const QRect g = w->geometry();
        // A slider at 5 of 0 to 10, placed at 8,16 and sized 20 by 100 with 9 point type, gives "5
        // in 0..10 at 8,16 20x100 9pt".
        shows += QStringLiteral(" at %1,%2 %3x%4 %5pt")
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(w->font().pointSizeF());
        // The arguments go in with a single call, so a percent sign followed by a digit in a
        // widget's text is not taken for a placeholder. isVisibleTo tells what would be shown if
        // the window were, which matters because the windows compared are hidden.
        out << QStringLiteral("%1 %2 '%3' %4 %5 tip '%6'")
                   .arg(w->objectName(), QLatin1String(w->metaObject()->className()), shows,
                        w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                        w->isVisibleTo(window) ? QStringLiteral("shown") : QStringLiteral("hidden"),
                        tipOf(w).replace(time, QStringLiteral("hh:mm:ss")));
    }
    // Sorting makes the result independent of the order in which the widgets were created.
    out.sort();
    return out;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Made in the turn after the main window's first paint, as the program makes them, the
    // detail windows and dialogs show what they show made with it: values, a camera mode's
    // rule and a switch set before they existed, and every control's state and tooltip; and
    // making them sends nothing.
    void detailWindowsMadeAfterTheFirstPaint_showWhatTheyWouldHave() {
        // The reference panel, whose detail windows exist from the start. The second panel gets
        // them after its first paint.
        UiRig now;
        UiRig later(QByteArray(), true, ui::MainWindow::DetailWindows::AfterFirstPaint);
        QVERIFY(!later.main.hasDetailWindows());
        // Both panels get the same changes while the second has no detail windows yet, so these
        // have to pick the state up when they are made.
        for (UiRig* rig : {&now, &later}) {
            rig->cam(Cam::GammaSw) = 1;
            rig->cam(Cam::LensType) = 1;
            rig->refreshWithWorkingSet();
            QVERIFY(!rig->s.parameters.set(Scene::CamMode, 1, Origin::Remote));
            // Leaves both queues empty, so a frame found later can only come from making the
            // windows.
            rig->clearQueue();
        }
        // Only this panel is shown, as its windows wait for a paint event.
        later.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later.main));
        // Runs the event loop until the windows exist, since they are made in a later turn than
        // the paint.
        QTRY_VERIFY(later.main.hasDetailWindows());
        QCOMPARE(later.queued(), QStringList());
        using Pair = std::pair<QWidget*, QWidget*>;
        const QList<Pair> windows = {
            Pair(now.main.lensWindow(), later.main.lensWindow()),
            Pair(now.main.processWindow(), later.main.processWindow()),
            Pair(now.main.storeDialog(), later.main.storeDialog()),
            Pair(now.main.setupDialog(), later.main.setupDialog()),
            Pair(now.main.preferencesDialog(), later.main.preferencesDialog()),
            Pair(now.main.messageWindow(), later.main.messageWindow()),
            Pair(now.main.trafficWindow(), later.main.trafficWindow())};
        for (const auto& [a, b] : windows) {
            // Making a window must not show it.
            QVERIFY(b->isHidden());
            // A mark for a change not yet confirmed shows a moment after the change in both.
            QTRY_COMPARE(describe(b, later.main.controlTips()),
                         describe(a, now.main.controlTips()));
        }
        // As a child of the main window it is destroyed together with it, although it was made
        // later.
        QVERIFY(later.main.lensWindow()->parent() == &later.main);
    }

    void formLoad_bringsThePanelUp() {
        // With false the rig leaves the start to the test, so the calls and timers checked below
        // come from start() itself.
        UiRig rig(QByteArray(), false);
        rig.main.start();
        QVERIFY(rig.main.sendMonitor()->isVisible());
        QVERIFY(rig.main.receiveMonitor()->isVisible());
        QVERIFY(rig.main.lensWindow()->isHidden());
        QVERIFY(rig.main.processWindow()->isHidden());
        QCOMPARE(rig.main.findChild<QLabel*>("Condition")->text(),
                 QStringLiteral("NTSC  COM1  9600  SVW"));
        // Opening the port comes before any other call on it.
        QCOMPARE(rig.port->calls.first(), QStringLiteral("open COM1 1024 128"));
        QVERIFY(rig.main.sending());
        QVERIFY(rig.s.tickTimer.isActive());
        QCOMPARE(rig.s.tickTimer.interval(), 40);
        QVERIFY(rig.s.ackTimer.isActive());
        QCOMPARE(rig.s.ackTimer.interval(), 100);
        QCOMPARE(rig.s.answerTimer.interval(), 500);
        QVERIFY(rig.main.findChild<QAction*>("BlockRead")->isEnabled());
        // Starting up fills the controls with values, and none of that may be taken for an
        // adjustment and queued.
        QVERIFY(rig.s.link.queue().isEmpty());
        QVERIFY(rig.prompter->boxes.isEmpty());
        QCOMPARE(int(rig.s.table.chosenCamera), 1);
        QVERIFY(!QFile::exists(rig.s.filePath("ORVX.DAT")));  // never read or written at start
    }

    // A leftover is a regular file named after one of the two data files, followed by a dot and
    // exactly six letters or digits.
    void startup_removesWhatInterruptedSavesLeft_andNothingElse() {
        UiRig rig(QByteArray("Camera system= PAL\r\n"), false);
        rig.writeFile("ORVX.DAT", "Master gain=, 5 \r\n");
        const QStringList leftovers = {"ORVX.DAT.a1B2c3", "ORVX.DAT.ZZZZZZ", "ORVX.INI.x0y9Qm"};
        // Near misses, each breaking one part of the rule: another extension length, five or seven
        // characters, a hyphen or a dot among the six, lower case, another file name, a letter in
        // place of the dot, and a leading dot.
        const QStringList others = {"ORVX.DAT.bak",    "ORVX.DAT.abcde",   "ORVX.DAT.abcdefg",
                                    "ORVX.DAT.abc-ef", "orvx.dat.abcdef",  "OTHER.DAT.abcdef",
                                    "ORVX.DATXabcdef", ".ORVX.DAT.abcdef", "ORVX.INI.abc.ef"};
        for (const QString& name : leftovers + others)
            rig.writeFile(name, "x");
        QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.INI.qwerty"));  // not a file: stays
        // A symbolic link whose name fits the rule also stays, and so does the file it points to.
        QVERIFY(QFile::link(rig.s.filePath("ORVX.DAT"), rig.s.filePath("ORVX.DAT.sym123")));

        rig.main.start();
        QStringList want =
            others + QStringList{"ORVX.DAT", "ORVX.INI", "ORVX.INI.qwerty", "ORVX.DAT.sym123"};
        // entryList returns the names in order, so the expected list has to be sorted too.
        want.sort();
        // Hidden is needed to list the name with the leading dot. The whole directory is compared,
        // which catches both a leftover that stayed and a file wrongly removed.
        QCOMPARE(
            QDir(rig.dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name),
            want);
        QCOMPARE(rig.readFile("ORVX.DAT"), QByteArray("Master gain=, 5 \r\n"));
        // Shows that the settings file was still read after the cleaning.
        QCOMPARE(rig.main.findChild<QLabel*>("Condition")->text().left(4), QStringLiteral("PAL "));
    }

    // Two-way control has the acknowledgement and answer timers and the block read action. With
    // KMW these are off, and the current camera is 0.
    void startup_followsTheSettingsFile_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("timeouts");
        QTest::addColumn<int>("curCam");
        QTest::newRow("PAL COM2 4800 PDM") << QByteArray(
                                                  "Camera system= PAL\r\nCom number= COM2\r\nCom "
                                                  "speed= 4800\r\nControl mode= PDM\r\n")
                                           << "PAL  COM2  4800  PDM" << true << 1;
        QTest::newRow("KMW") << QByteArray("Control mode= KMW\r\n") << "NTSC  COM1  9600  KMW"
                             << false << 0;
    }
    void startup_followsTheSettingsFile() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, condition);
        QFETCH(bool, timeouts);
        QFETCH(int, curCam);
        UiRig rig(ini, false);
        rig.main.start();
        QCOMPARE(rig.main.findChild<QLabel*>("Condition")->text(), condition);
        QCOMPARE(rig.s.ackTimer.isActive(), timeouts);
        QCOMPARE(rig.s.answerTimer.isActive(), timeouts);
        QCOMPARE(rig.main.findChild<QAction*>("BlockRead")->isEnabled(), timeouts);
        QCOMPARE(rig.s.currentCamera, curCam);
        // A running tick could take the frame out of the queue before its first byte is read
        // below.
        rig.stopTimers();
        rig.moveBar(&rig.main, "VScroll4", 1);
        // head() needs a queue that is not empty, so this relies on the move having queued a
        // frame.
        const char first = rig.s.link.queue().head().bytes.at(0);
        // The control mode decides the first byte of a frame: 01 for the PDM row and 06 for the
        // KMW row.
        QCOMPARE(first, condition.endsWith("KMW")   ? '\x06'
                        : condition.endsWith("PDM") ? '\x01'
                                                    : '\x02');
    }

    // Applying the mode takes the camera number from the table into currentCamera and enables the
    // controls that belong to several cameras.
    void applyControlMode_multiCameraWithCamera3() {
        UiRig rig("Control mode= PDM\r\n");
        rig.s.table.chosenCamera = 3;
        rig.main.ApplyControlMode();
        QCOMPARE(rig.s.currentCamera, 3);
        QVERIFY(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(3))->isEnabled());
        QVERIFY(rig.main.lensWindow()->findChild<QGroupBox*>("IdSetFrm")->isEnabled());
    }

    void missingPort_isReportedOnce_andThePanelRuns() {
        UiRig rig(QByteArray(), false);
        // The port refuses to open, and detail is the system's own text, expected on the second
        // line of the box.
        rig.port->openResult = IE_BADID;
        rig.port->detail = "/dev/ttyS0: No such file or directory";
        rig.main.start();
        // From here the link moves only when the test calls it, and no timer can try the port
        // again unasked.
        rig.stopTimers();
        QCOMPARE(rig.prompter->texts(),
                 QStringList{"デバイス名が無効である\n/dev/ttyS0: No such file or directory"});
        QVERIFY(rig.main.findChild<QLabel*>("Condition")->text().endsWith("OFFLINE"));
        // Adjustments wait in the queue; no box for each of them.
        rig.moveBar(&rig.main, "VScroll4", 5);
        rig.moveBar(&rig.main, "VScroll5", 5);
        // Thirty rounds with frames waiting on a closed port. The box count must stay at the one
        // from the start.
        for (int i = 0; i < 30; ++i) {
            rig.s.link.tick();
            rig.s.link.ackWaitTick();
        }
        QCOMPARE(rig.prompter->boxes.size(), 1);
        // One frame for each of the two bars, and none lost while offline.
        QCOMPARE(rig.s.link.queueLength(), 2);
        // The adapter is plugged in: the next attempt opens it and the queue goes on.
        rig.port->openResult = 0;
        // A successful attempt also takes OFFLINE from the condition line.
        QVERIFY(rig.s.tryReopen());
        QCOMPARE(rig.main.findChild<QLabel*>("Condition")->text(),
                 QStringLiteral("NTSC  COM1  9600  SVW"));
        rig.s.link.ackWaitTick();
        rig.s.link.answerWaitTick();
        // One tick writes one frame, so the second is still waiting.
        rig.s.link.tick();
        QCOMPARE(rig.port->frames().size(), 1);
    }

    void exit_asksFirst_cancelChangesNothing() {
        UiRig rig(QByteArray(), false);
        rig.main.start();
        // One scripted answer serves one box. The second END finds none left and goes through, so
        // the rig's unscripted answer is consent.
        rig.prompter->answers << Prompter::Cancel;
        rig.main.findChild<QAction*>("END")->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].text, QStringLiteral("Exit PC control ?"));
        QCOMPARE(rig.prompter->boxes[0].type, Prompter::Question);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("Orvex Control"));
        // After Cancel the port, both timers and the exit count must be as they were.
        QVERIFY(rig.port->isOpen());
        QVERIFY(rig.s.tickTimer.isActive());
        QVERIFY(rig.s.ackTimer.isActive());
        QCOMPARE(rig.exits, 0);

        rig.main.findChild<QAction*>("END")->trigger();
        QVERIFY(!rig.port->isOpen());
        // The DTR line is dropped as part of closing the port.
        QVERIFY(rig.port->calls.contains("dtr off"));
        QVERIFY(!rig.s.tickTimer.isActive());
        QVERIFY(!rig.s.ackTimer.isActive());
        QVERIFY(!rig.s.answerTimer.isActive());
        QCOMPARE(rig.exits, 1);
    }

    void closeBox_asksTheSameQuestion() {
        UiRig rig;
        rig.main.show();
        rig.prompter->answers << Prompter::Cancel;
        // close() returns false when the close event is refused, which is how Cancel keeps the
        // window.
        QVERIFY(!rig.main.close());
        QVERIFY(rig.main.isVisible());
        QVERIFY(rig.port->isOpen());
        QVERIFY(rig.main.close());
        // One question for each attempt, and the exit is counted once.
        QCOMPARE(rig.prompter->boxes.size(), 2);
        QCOMPARE(rig.exits, 1);
        QVERIFY(!rig.port->isOpen());
    }

    void detailAndDialogWindows_closeBoxOnlyHides() {
        UiRig rig;
        rig.main.showLensWindow();
        // Closing does not delete the window, so the pointer stays good and the same window can be
        // shown again.
        rig.main.lensWindow()->close();
        QVERIFY(rig.main.lensWindow()->isHidden());
        rig.main.showLensWindow();
        QVERIFY(rig.main.lensWindow()->isVisible());
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    void setupDialog_okAppliesWithAPortRestart() {
        UiRig rig;
        rig.main.findChild<QAction*>("Setup")->trigger();
        // The reference stays valid after Ok, because the dialog is hidden and not destroyed.
        ui::SetupDialog& d = *rig.main.setupDialog();
        QVERIFY(d.isVisible());
        QVERIFY(!d.isModal());
        // The buttons pressed at first stand for the settings in force: COM1, 9600, NTSC and SVW.
        QVERIFY(rig.pressed(&d, "Option1(1)"));
        QVERIFY(rig.pressed(&d, "Option2(4)"));
        QVERIFY(rig.pressed(&d, "Option3(0)"));
        QVERIFY(rig.pressed(&d, "Option4(0)"));
        // These four clicks choose PAL, COM2, 4800 and PDM, as the port calls and the settings
        // file show after Ok.
        rig.click(&d, "Option3(1)");
        rig.click(&d, "Option1(2)");
        rig.click(&d, "Option2(2)");
        rig.click(&d, "Option4(1)");
        // Option clicks only change what is pending.
        QCOMPARE(rig.s.settings.system, TvSystem::Ntsc);
        QVERIFY(!QFile::exists(rig.s.filePath("ORVX.INI")));

        // Camera 1 gets a value of its own, so the display can prove that the panel moved to it
        // when the mode changed to PDM.
        rig.s.table.at(Scene::RedGain, 1, 1) = 21;
        // A frame left waiting on purpose, to see whether the restart keeps it.
        rig.s.link.QueueStoreCommand();
        rig.port->calls.clear();
        rig.click(&d, "Ok");
        // The old port is let go before the new one is opened, both directions are flushed before
        // the line is set up, and DTR is raised last.
        QCOMPARE(rig.port->calls, (QStringList{"dtr off", "close", "open COM2 1024 128", "flush 0",
                                               "flush 1", "state 4800 8N1", "dtr on"}));
        QCOMPARE(rig.readFile("ORVX.INI"), QByteArray("Camera system= PAL\r\nCom number= COM2\r\n"
                                                      "Com speed= 4800\r\nControl mode= PDM\r\n"));
        QCOMPARE(rig.main.findChild<QLabel*>("Condition")->text(),
                 QStringLiteral("PAL  COM2  4800  PDM"));
        QCOMPARE(rig.s.currentCamera, 1);  // the windows now show camera chosenCamera
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("21"));
        QVERIFY(rig.main.findChild<QGroupBox*>("CamNoFrm")->isEnabled());
        QVERIFY(rig.s.tickTimer.isActive());
        QCOMPARE(rig.s.tickTimer.interval(), 40);
        QVERIFY(d.isHidden());
        QCOMPARE(rig.s.link.queueLength(), 1);  // the queue is kept across the restart
    }

    // Opening the port again flushes the line: the camera's ACK to the frame in flight, or the
    // answer to the read just acknowledged, is gone with it.
    void setupOk_duringABlockTransfer_resumesWithTheHeadFrame_data() {
        QTest::addColumn<bool>("read");
        QTest::newRow("write awaiting its acknowledgement") << false;
        QTest::newRow("read awaiting its answer") << true;
    }
    void setupOk_duringABlockTransfer_resumesWithTheHeadFrame() {
        QFETCH(bool, read);
        UiRig rig;
        test::FakeCamera camera(*rig.port);
        // The link holds back frames for a while after the start, and the tick below has to send
        // at once.
        test::PastStartUpWait(rig.s.link);
        // Two frames, so the test also shows that the second follows after the first was
        // interrupted.
        if (read) {
            rig.s.link.QueueReadFrame(0x33, 0x18);
            rig.s.link.QueueReadFrame(0x33, 0x1A);
        } else {
            rig.s.link.QueueWriteFrame(0x30, 0x18, 1, 0);
            rig.s.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        }
        // Sends the head frame, and the camera's reply to it then lies in the port unread.
        rig.s.link.tick();
        camera.respond();
        rig.port->chunks.clear();  // what the flush throws away
        if (read) {
            // The read goes one step further: its acknowledgement arrives, and the link starts
            // waiting for the data, with answerWait at 50.
            rig.port->feed(QByteArray(1, ACK));
            rig.s.link.tick();
            QCOMPARE(rig.s.link.answerWait(), 50);
        }
        rig.main.showSetup();
        // Ok with nothing changed still closes and opens the port.
        rig.click(rig.main.setupDialog(), "Ok");
        rig.stopTimers();
        // Sixty rounds are more than the 50 held in answerWait, and each moves the clock on by one
        // timer period, so the waits depend on no real time.
        for (int i = 0; i < 60; ++i) {
            rig.lineClock.advanceMs(kTimer2Ms);
            rig.s.link.tick();
            camera.respond();
            rig.s.link.ackWaitTick();
            rig.s.link.answerWaitTick();
        }
        QCOMPARE(rig.prompter->texts(), QStringList());
        QCOMPARE(rig.s.link.queueLength(), 0);
        // -1 means that nothing is being waited for, so the link has come to rest.
        QCOMPARE(rig.s.link.ackWait(), -1);
        QCOMPARE(rig.s.link.answerWait(), -1);
        // The head frame went again; a read already acknowledged is not asked twice.
        const QStringList expected = read
                                         ? QStringList{"33/18", "33/1A"}
                                         : QStringList{"30/18 01 00", "30/18 01 00", "30/1A 02 00"};
        // The camera's list includes the sending before the restart. The write therefore appears
        // twice, while the read, whose acknowledgement had come, appears once.
        QCOMPARE(camera.received, expected);
    }

    void setupDialog_isHiddenNotDestroyed() {
        UiRig rig;
        rig.main.showSetup();
        ui::SetupDialog& d = *rig.main.setupDialog();
        rig.click(&d, "Option3(1)");
        // The choice is dropped from the settings, yet the button stays pressed in the hidden
        // dialog.
        rig.click(&d, "Chancel");
        QVERIFY(d.isHidden());
        QCOMPARE(rig.s.settings.system, TvSystem::Ntsc);
        QVERIFY(!QFile::exists(rig.s.filePath("ORVX.INI")));
        QVERIFY(rig.port->isOpen());
        rig.main.showSetup();
        QVERIFY(rig.pressed(&d, "Option3(1)"));  // what the user left, not the settings
        // Ok applies the choice left from the cancelled visit, since what is pressed counts and
        // not when it was pressed.
        rig.click(&d, "Ok");
        QCOMPARE(rig.s.settings.system, TvSystem::Pal);
        // The lock display in the lens window depends on the television system, so it has to
        // follow the change to PAL.
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "LockDsp"), QStringLiteral("1/ 50.32"));
    }

    void setupDialog_layoutAsDesigned() {
        UiRig rig;
        ui::SetupDialog& d = *rig.main.setupDialog();
        // Position and size are in pixels relative to the parent.
        QCOMPARE(d.findChild<QGroupBox*>("Frame1")->geometry(), QRect(120, 8, 97, 81));
        QCOMPARE(d.findChild<QAbstractButton*>(QStringLiteral("Option4(%1)").arg(2))->text(),
                 QStringLiteral("Special 1 Way   ( for Kemlo )"));
        QCOMPARE(d.findChild<QPushButton*>("Chancel")->text(), QStringLiteral("Chancel"));
        QCOMPARE(d.findChild<QPushButton*>("Ok")->geometry(), QRect(64, 200, 89, 33));
        // Tab order: Serial Port, Speed, Camera, Ok, Chancel, Control Mode.
        QCOMPARE(
            d.findChild<QAbstractButton*>(QStringLiteral("Option3(%1)").arg(1))->nextInFocusChain(),
            static_cast<QWidget*>(d.findChild<QPushButton*>("Ok")));
        // The cast gives both sides the same pointer type for the comparison.
        QCOMPARE(d.findChild<QPushButton*>("Chancel")->nextInFocusChain(),
                 static_cast<QWidget*>(
                     d.findChild<QAbstractButton*>(QStringLiteral("Option4(%1)").arg(0))));
    }
};

// QTEST_MAIN makes a QApplication before the tests run, which widgets need.
QTEST_MAIN(StartupTest)
#include "test_startup.moc"
