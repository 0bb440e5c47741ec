/*
 * Drives the main window and its two detail windows with simulated clicks, bar moves and spin
 * steps, then checks what each action leaves in the settings table, on the displays and in the
 * queue of frames for the camera. Each test builds its own UiRig. Starting values are written
 * straight into the table, and a refresh or a camera change brings them to the controls. Frames
 * are compared as text: a register address, a data byte and a byte with zeros at the bits the
 * value occupies. The comparisons cover the whole queue in order, so an extra or misplaced frame
 * fails too.
 */
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The body starts again for every row, with a new rig, so no value or queued frame
// passes from one row to the next.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The last column is the single frame that one click must queue. The value is shifted to its
    // field's place in the register: white balance 2 sits in bits 2 and 3, so 2 << 2 gives 08, and
    // the third byte F3 (1111 0011) has its zeros at those two bits.
    void pictureButtons_storeAndQueueTheirField_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("frame");
        // The name serves twice, as the row's tag and as the control to click. The enum is cast to
        // int because a row's values must have exactly the types of the declared columns.
        auto row = [](const char* name, Scene e, int v, const char* frame) {
            QTest::newRow(name) << name << int(e) << v << frame;
        };
        row("WhiteBalSel(0)", Scene::WhiteBal, 0, "20/04 00 F3");
        row("WhiteBalSel(2)", Scene::WhiteBal, 2, "20/04 08 F3");
        row("WhtPresetSel(1)", Scene::ColorTemp, 1, "20/00 01 FE");
        row("ShutterSel(7)", Scene::ShutterMode, 7, "20/05 07 F8");
        row("ShutterSel(5)", Scene::ShutterMode, 5, "20/05 05 F8");
        // Value 1 in a field at bit 1 gives the data byte 02, and FD has its zero at that bit. The
        // camera bar switch in the next row shares register 20/08 but uses bit 0.
        row("ContrastSel(1)", Scene::Contrast, 1, "20/08 02 FD");
        row("BarcamSel(1)", Scene::BarSw, 1, "20/08 01 FE");
        row("DtlSel(3)", Scene::DtlSw, 3, "20/07 0C F3");
        row("DtlSel(0)", Scene::DtlSw, 0, "20/07 00 F3");
        row("IrisSel(1)", Scene::IrisMode, 1, "20/04 01 FC");
        // AGC shares register 20/04 with white balance and iris mode, each with its own bits: 2 <<
        // 4 gives 20, and CF (1100 1111) clears bits 4 and 5 only.
        row("AgcSel(2)", Scene::AgcSw, 2, "20/04 20 CF");
        // The gain switch field starts at bit 5, so 2 << 5 gives 40, and 9F (1001 1111) has its
        // zeros at bits 5 and 6.
        row("GainSel(2)", Scene::GainSw, 2, "20/01 40 9F");
        row("CamModeSel(1)", Scene::CamMode, 1, "28/01 80 7F");
    }
    void pictureButtons_storeAndQueueTheirField() {
        QFETCH(QString, control);
        QFETCH(int, entry);
        QFETCH(int, value);
        QFETCH(QString, frame);
        UiRig rig;
        rig.cam(Cam::LensType) = 1;  // a DC lens: the iris frames and AES are in use
        // With gamma at 1, a click on CamModeSel(1) would queue a gamma frame as well, as the AUTO
        // and MANUAL test below shows. Zero keeps the last row down to its one expected frame.
        rig.cam(Cam::GammaSw) = 0;
        rig.main.RefreshAll();
        // Checked before the click, so that the mark found afterwards is known to come from this
        // edit and not from the refresh.
        QVERIFY(!rig.editMark());
        rig.click(&rig.main, control);
        QVERIFY(rig.pressed(&rig.main, control));
        QCOMPARE(int(rig.work(Scene(entry))), value);
        QCOMPARE(rig.queued(), QStringList{frame});
        QVERIFY(rig.editMark());
        // The member already pressed raises nothing.
        rig.clearQueue();
        rig.click(&rig.main, control);
        QVERIFY(rig.queued().isEmpty());
    }

    // The bars send their value as a whole signed byte: -20 is 256 - 20 = 236, hex EC, and the
    // third byte is 00 because the value fills the register. Each row pairs a bar with its own
    // label and table entry, so crossed red and blue wiring would show up here.
    void valueBars_storeShowAndQueue_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("frame");
        QTest::newRow("M.BLK") << "VScroll1"
                               << "Label6" << int(Scene::MasterBlack) << "30/2B EC 00";
        QTest::newRow("GAIN") << "VScroll2"
                              << "Label7" << int(Scene::MasterGain) << "30/2A EC 00";
        QTest::newRow("paint gain red") << "VScroll4"
                                        << "GainRDsp" << int(Scene::RedGain) << "30/18 EC 00";
        QTest::newRow("paint gain blue") << "VScroll5"
                                         << "GainBDsp" << int(Scene::BlueGain) << "30/1A EC 00";
        QTest::newRow("paint black red") << "VScroll6"
                                         << "BlackRDsp" << int(Scene::RedBlack) << "30/21 EC 00";
        QTest::newRow("paint black blue") << "VScroll7"
                                          << "BlackBDsp" << int(Scene::BlueBlack) << "30/23 EC 00";
    }
    void valueBars_storeShowAndQueue() {
        QFETCH(QString, bar);
        QFETCH(QString, label);
        QFETCH(int, entry);
        QFETCH(QString, frame);
        UiRig rig;
        rig.cam(Cam::LensType) = 1;
        rig.work(Scene::AgcSw) = 1;  // MANUAL: the master gain bar is in use
        // The working set was changed behind the window's back, so the refresh is what enables the
        // master gain bar for AGC MANUAL.
        rig.refreshWithWorkingSet();
        // A precondition of the GAIN row. If the frame were still disabled, the failure would
        // point here and not at the bar's value or frame.
        QVERIFY(rig.main.findChild<QGroupBox*>("GainValFrm")->isEnabled());
        rig.moveBar(&rig.main, bar, -20);
        QCOMPARE(int(rig.work(Scene(entry))), -20);
        QCOMPARE(UiRig::text(&rig.main, label), QStringLiteral("-20"));
        QCOMPARE(rig.queued(), QStringList{frame});
        QVERIFY(rig.editMark());
    }

    // A vertical scroll bar normally has its minimum at the top; the inverted appearance puts 127
    // there. Only the drawing turns round: a step that adds still raises the value.
    void valueBars_topIsTheMaximum() {
        UiRig rig;
        auto* bar = UiRig::find<QScrollBar>(&rig.main, "VScroll4");
        QCOMPARE(bar->minimum(), -128);
        QCOMPARE(bar->maximum(), 127);
        QVERIFY(bar->invertedAppearance());
        // The page step is 4 and the single step 1: one page up leaves 4, then one single step
        // down leaves 3.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(bar->value(), 4);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(bar->value(), 3);
    }

    // The same bar writes to a different register for each iris mode: 2E when it sets the
    // position, 39 when it overrides the automatic iris. The data byte is 10 in both because 16 is
    // hex 10.
    void irisBar_followsTheIrisMode_data() {
        QTest::addColumn<int>("irisMode");
        QTest::addColumn<QStringList>("frames");
        QTest::newRow("REMOTE: position") << 1 << QStringList{"30/2E 10 00"};
        QTest::newRow("AUTO: override") << 2 << QStringList{"30/39 10 00"};
        // Mode 0 stops only the frame. The body still expects 16 in the table and on the label, so
        // the move itself is kept.
        QTest::newRow("no button for 0: nothing sent") << 0 << QStringList{};
    }
    void irisBar_followsTheIrisMode() {
        QFETCH(int, irisMode);
        QFETCH(QStringList, frames);
        UiRig rig;
        rig.cam(Cam::LensType) = 1;
        rig.work(Scene::IrisMode) = qint16(irisMode);
        rig.refreshWithWorkingSet();
        rig.moveBar(&rig.main, "VScroll3", 16);
        QCOMPARE(int(rig.work(Scene::IrisLevel)), 16);
        QCOMPARE(UiRig::text(&rig.main, "Label8"), QStringLiteral("16"));
        QCOMPARE(rig.queued(), frames);
    }

    // Covers both ends of each range and a step that just reaches them. The AGC limit runs from 6
    // to 18, the high gain starts at 1, the maximum gain ends at 18, and the high gain has to stay
    // below the maximum. A refused step leaves the display as it was and queues nothing.
    void spinButtons_stepWithinTheirLimits_data() {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("agcLimit");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("frames");
        QTest::newRow("AGC limit 6 down: nothing")
            << "AgcLimitAdj" << false << 6 << 9 << 18 << "AgcLimitDsp"
            << " 6dB" << QStringList{};
        QTest::newRow("AGC limit 18 up: nothing")
            << "AgcLimitAdj" << true << 18 << 9 << 18 << "AgcLimitDsp"
            << " 18dB" << QStringList{};
        // The step 7 to 6 lands on the lower limit, which is still allowed. Its frame carries 06,
        // and E0 (1110 0000) leaves the five low bits to the value.
        QTest::newRow("AGC limit 7 down") << "AgcLimitAdj" << false << 7 << 9 << 18 << "AgcLimitDsp"
                                          << " 6dB" << QStringList{"28/08 06 E0"};
        QTest::newRow("AGC limit 17 up") << "AgcLimitAdj" << true << 17 << 9 << 18 << "AgcLimitDsp"
                                         << " 18dB" << QStringList{"28/08 12 E0"};
        // One step up would make the high gain 18 and so equal to the maximum. The next row meets
        // the same rule from the other side: lowering the maximum from 18 would make it equal to
        // 17.
        QTest::newRow("high 17 under max 18: up does nothing")
            << "GainHighAdj" << true << 18 << 17 << 18 << "GainHighDsp"
            << " 17dB" << QStringList{};
        QTest::newRow("max 18 over high 17: down does nothing")
            << "GainMaxAdj" << false << 18 << 17 << 18 << "GainMaxDsp"
            << " 18dB" << QStringList{};
        QTest::newRow("high 1 down: nothing")
            << "GainHighAdj" << false << 18 << 1 << 18 << "GainHighDsp"
            << " 1dB" << QStringList{};
        QTest::newRow("high 9 up") << "GainHighAdj" << true << 18 << 9 << 18 << "GainHighDsp"
                                   << " 10dB" << QStringList{"28/06 0A E0"};
        QTest::newRow("max 18 up: nothing") << "GainMaxAdj" << true << 18 << 9 << 18 << "GainMaxDsp"
                                            << " 18dB" << QStringList{};
        // 12 - 1 = 11, hex 0B. The high gain of 9 is still below it, so the step is accepted.
        QTest::newRow("max 12 down") << "GainMaxAdj" << false << 18 << 9 << 12 << "GainMaxDsp"
                                     << " 11dB" << QStringList{"28/07 0B E0"};
    }
    void spinButtons_stepWithinTheirLimits() {
        QFETCH(QString, spin);
        QFETCH(bool, up);
        QFETCH(int, agcLimit);
        QFETCH(int, high);
        QFETCH(int, max);
        QFETCH(QString, display);
        QFETCH(QString, shown);
        QFETCH(QStringList, frames);
        UiRig rig;
        rig.work(Scene::AgcLimit) = qint16(agcLimit);
        rig.work(Scene::HighGain) = qint16(high);
        rig.work(Scene::MaxGain) = qint16(max);
        // The AGC limit button is enabled only with AGC ON (2), while the gain switch frame needs
        // AGC OFF (0). Each spin button is therefore tried in the mode that goes with it.
        rig.work(Scene::AgcSw) = spin == QLatin1String("AgcLimitAdj") ? 2 : 0;
        rig.refreshWithWorkingSet();
        // Spin buttons are not guarded: they come from the user only.
        const auto filling = rig.main.fillGuard().fill();
        up ? rig.spinUp(&rig.main, spin) : rig.spinDown(&rig.main, spin);
        QCOMPARE(UiRig::text(&rig.main, display), shown);
        QCOMPARE(rig.queued(), frames);
        // The edit mark follows the outcome and not the click: a step refused at a limit must not
        // make the settings look edited.
        QCOMPARE(rig.editMark(), !frames.isEmpty());
    }

    // Each AGC mode enables exactly one group: OFF the gain switch, MANUAL the master gain bar, ON
    // the limit with its caption.
    void agcMode_enablesItsControls_data() {
        QTest::addColumn<int>("agc");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("manualGain");
        QTest::addColumn<bool>("gainSwitch");
        QTest::newRow("OFF") << 0 << false << false << true;
        QTest::newRow("MANUAL") << 1 << false << true << false;
        QTest::newRow("ON") << 2 << true << false << false;
    }
    void agcMode_enablesItsControls() {
        QFETCH(int, agc);
        QFETCH(bool, limit);
        QFETCH(bool, manualGain);
        QFETCH(bool, gainSwitch);
        UiRig rig;
        // Another member is clicked first because the one already pressed raises nothing. To test
        // 0 the rig goes through 2; for 1 and 2 it goes through 0, so the second click is a real
        // change whatever mode the rig starts in.
        rig.click(&rig.main, QStringLiteral("AgcSel(%1)").arg(agc == 0 ? 2 : 0));
        rig.click(&rig.main, QStringLiteral("AgcSel(%1)").arg(agc));
        QCOMPARE(rig.main.findChild<ui::SpinButton*>("AgcLimitAdj")->isEnabled(), limit);
        QCOMPARE(rig.main.findChild<QLabel*>("AgcLimitRem")->isEnabled(), limit);
        QCOMPARE(rig.main.findChild<QGroupBox*>("GainValFrm")->isEnabled(), manualGain);
        QCOMPARE(rig.main.findChild<QGroupBox*>("GainSwFrm")->isEnabled(), gainSwitch);
    }

    // AUTO shows its own settings without losing the manual ones, and the return to MANUAL sends
    // the manual ones again. The order of the frames is part of the check.
    void camMode_autoThenManual_queuesExactlyTheRulesWrites() {
        UiRig rig;
        // Starting values that differ from what AUTO shows (white balance 2, AGC 2, shutter 0,
        // gamma 0), so every change of the buttons can be seen.
        rig.work(Scene::WhiteBal) = 1;
        rig.work(Scene::AgcSw) = 1;
        rig.work(Scene::ShutterMode) = 3;
        rig.cam(Cam::GammaSw) = 1;
        rig.refreshWithWorkingSet();
        // A refresh fills the controls without queueing anything; otherwise the lists below would
        // hold frames that no click caused.
        QVERIFY(rig.queued().isEmpty());

        rig.click(&rig.main, "CamModeSel(1)");
        // The gamma write comes first, then the mode bit. White balance, AGC and shutter get no
        // frame of their own here, although their buttons change.
        QCOMPARE(rig.queued(), (QStringList{"20/02 00 FD", "28/01 80 7F"}));
        QVERIFY(rig.pressed(&rig.main, "WhiteBalSel(2)"));
        QVERIFY(rig.pressed(&rig.main, "AgcSel(2)"));
        QVERIFY(rig.pressed(&rig.main, "ShutterSel(0)"));  // a video lens: OFF, not AES
        QVERIFY(rig.pressed(rig.main.processWindow(), "GammaCont(0)"));
        // AUTO locks frames in all three windows, not just the one that was clicked. The frame's
        // object name in the failure message tells which one stayed enabled.
        for (QWidget* f :
             {static_cast<QWidget*>(rig.main.findChild<QGroupBox*>("WhiteBalFrm")),
              static_cast<QWidget*>(rig.main.findChild<QGroupBox*>("AgcFrm")),
              static_cast<QWidget*>(rig.main.findChild<QGroupBox*>("ShutterFrm")),
              static_cast<QWidget*>(rig.main.findChild<QGroupBox*>("PaintFrm")),
              static_cast<QWidget*>(rig.main.lensWindow()->findChild<QGroupBox*>("LensTypeFrm")),
              static_cast<QWidget*>(rig.main.processWindow()->findChild<QGroupBox*>("Frame1"))}) {
            QVERIFY2(!f->isEnabled(), qPrintable(f->objectName()));
        }
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("0"));
        // The manual values stay in the table while AUTO shows its own.
        QCOMPARE(int(rig.work(Scene::WhiteBal)), 1);
        // Gamma is the exception: AUTO sets the table entry itself from 1 to 0. That is why the
        // list for the way back holds no gamma frame.
        QCOMPARE(int(rig.cam(Cam::GammaSw)), 0);

        rig.clearQueue();
        rig.click(&rig.main, "CamModeSel(0)");
        // The kept values go out before the mode bit: white balance 1 << 2 = 04, AGC 1 << 4 = 10,
        // shutter 3 = 03, and then camera mode 0.
        QCOMPARE(rig.queued(),
                 (QStringList{"20/04 04 F3", "20/04 10 CF", "20/05 03 F8", "28/01 00 7F"}));
        QVERIFY(rig.main.findChild<QGroupBox*>("WhiteBalFrm")->isEnabled());
        QVERIFY(rig.main.processWindow()->findChild<QGroupBox*>("Frame1")->isEnabled());
        QVERIFY(rig.main.findChild<QGroupBox*>("GainValFrm")->isEnabled());  // AGC MANUAL again
    }

    // The counterpart of the video lens case above: with a DC lens, AUTO presses shutter member 5
    // and not member 0.
    void camMode_auto_withADcLens_showsAes() {
        UiRig rig;
        rig.cam(Cam::LensType) = 1;
        rig.main.RefreshAll();
        rig.click(&rig.main, "CamModeSel(1)");
        QVERIFY(rig.pressed(&rig.main, "ShutterSel(5)"));
    }

    // PDM is the control mode in which the camera buttons work. Selecting a camera swaps the table
    // values behind every window without sending anything; only a later edit goes out, and then to
    // the new camera.
    void cameraButtons_selectTheCurrentCamera() {
        UiRig rig("Control mode= PDM\r\n");
        QVERIFY(rig.main.findChild<QGroupBox*>("CamNoFrm")->isEnabled());
        QCOMPARE(rig.s.currentCamera, 1);
        QVERIFY(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(1))->isEnabled());
        rig.s.table.cameraIds[4] = "C4";
        // The gain is put at index 1 and not in the working values at index 0. The 44 shown after
        // the click proves that selecting the camera brought it in from there.
        rig.s.table.at(Scene::RedGain, 4, 1) = 44;
        rig.s.table.at(Cam::HPhase, 4) = -4;

        rig.click(&rig.main, "CamSel(1)");  // already selected: nothing, not even a refresh
        // Written directly, with no refresh. If clicking the selected camera loaded its values
        // again, this 9 would be overwritten.
        rig.work(Scene::RedGain) = 9;
        rig.click(&rig.main, "CamSel(1)");
        QCOMPARE(int(rig.work(Scene::RedGain)), 9);

        rig.click(&rig.main, "CamSel(4)");
        QCOMPARE(rig.s.currentCamera, 4);
        QCOMPARE(int(rig.s.table.chosenCamera), 4);
        QVERIFY(!rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(1))->isEnabled());
        QVERIFY(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(4))->isEnabled());
        QCOMPARE(rig.main.lensWindow()->findChild<QLineEdit*>("IdChr")->text(),
                 QStringLiteral("C4"));
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("44"));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "HPvalue"), QStringLiteral("-4"));
        QVERIFY(rig.queued().isEmpty());

        // Edits now go to camera 4, addressed by its ID.
        rig.moveBar(&rig.main, "VScroll4", 3);
        QCOMPARE(int(rig.s.table.at(Scene::RedGain, 4, 0)), 3);
        // The frame opens with byte 01, then a space and the two characters of the ID, then byte
        // 02. The length 5 counts just these bytes.
        QVERIFY(rig.s.link.queue().head().bytes.startsWith(QByteArray("\x01 C4\x02", 5)));
    }

    void cameraButtons_afterALoadedCameraNumber_highlightOnlyTheNewCamera() {
        UiRig rig("Control mode= PDM\r\n");
        rig.s.table.chosenCamera = 5;  // as File, Load leaves it: camera 1 still shown
        rig.click(&rig.main, "CamSel(5)");
        // The table already names camera 5 as the chosen one, so this click leaves camera 1
        // current.
        QCOMPARE(rig.s.currentCamera, 1);
        rig.click(&rig.main, "CamSel(3)");
        QCOMPARE(rig.s.currentCamera, 3);
        // All eight labels are looked at, because both the camera shown before (1) and the one
        // named by the table (5) could have been left highlighted beside 3.
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(
                rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(n))->isEnabled(),
                n == 3);
    }

    void cameraButtons_areOffOutsideTheMultiCameraMode() {
        UiRig rig;
        QVERIFY(!rig.main.findChild<QGroupBox*>("CamNoFrm")->isEnabled());
        QCOMPARE(rig.s.currentCamera, 0);
    }

    // Both windows open side by side and neither blocks the other. Their exit buttons only hide
    // them, so Sub1 can show the same window again at the end.
    void sub1AndSub2_showTheDetailWindowsModeless() {
        UiRig rig;
        rig.main.show();
        QVERIFY(rig.main.lensWindow()->isHidden());
        rig.click(&rig.main, "Sub1");
        rig.click(&rig.main, "Sub2");
        QVERIFY(rig.main.lensWindow()->isVisible());
        QVERIFY(rig.main.processWindow()->isVisible());
        QVERIFY(!rig.main.lensWindow()->isModal());
        rig.click(rig.main.lensWindow(), "Exit");
        rig.click(rig.main.processWindow(), "Command1");
        QVERIFY(rig.main.lensWindow()->isHidden());
        QVERIFY(rig.main.processWindow()->isHidden());
        rig.click(&rig.main, "Sub1");
        QVERIFY(rig.main.lensWindow()->isVisible());
    }

    // The captions are compared to the letter, including the trailing blanks and the & that marks
    // the menu shortcut. The object names are the keys by which the other tests find these
    // widgets, so they count as fixed too.
    void designNames_andCaptions() {
        UiRig rig;
        QCOMPARE(rig.main.windowTitle(), QStringLiteral("Orvex-S4 Control"));
        QCOMPARE(rig.main.findChild<QMenu*>("Filie")->title(), QStringLiteral("&File  "));
        QCOMPARE(rig.main.findChild<QAction*>("Load")->text(), QStringLiteral("&Load "));
        QCOMPARE(rig.main.findChild<QAction*>("END")->text(), QStringLiteral("E&xit"));
        QCOMPARE(rig.main.findChild<QMenu*>("CameraFile")->title(), QStringLiteral("&Camera  "));
        QCOMPARE(rig.main.findChild<QAction*>("BlockRead")->text(), QStringLiteral("&Read   "));
        QCOMPARE(rig.main.findChild<QAction*>("Setup")->text(), QStringLiteral("&Setup  "));
        QCOMPARE(rig.main.findChild<QAction*>("Help")->text(), QStringLiteral("&Help"));
        QCOMPARE(UiRig::text(&rig.main, "EditDsp"), QStringLiteral("Active ! !"));
        QCOMPARE(rig.main.lensWindow()->windowTitle(), QStringLiteral("Orvex Control Sub1"));
        QCOMPARE(rig.main.processWindow()->windowTitle(), QStringLiteral("Orvex Control Sub2"));
        QCOMPARE(rig.main.setupDialog()->windowTitle(), QStringLiteral("SET UP"));
        QCOMPARE(rig.main.storeDialog()->windowTitle(), QStringLiteral("Store"));
        QCOMPARE(rig.main.sendMonitor()->windowTitle(), QStringLiteral("Send Monitor"));
        QCOMPARE(rig.main.receiveMonitor()->windowTitle(), QStringLiteral("Rec Monitor"));
        QCOMPARE(rig.main.messageWindow()->windowTitle(), QStringLiteral("Message"));
        // Every window at its designed place; the main window at least its designed size.
        QCOMPARE(rig.main.pos(), QPoint(4, 44));
        // Integer arithmetic: 9495 / 15 = 633, less 6 gives 627 as the least width. A wider window
        // passes, since only a minimum is asked for.
        QVERIFY(rig.main.width() >= 9495 / 15 - 6);
        QCOMPARE(rig.main.lensWindow()->pos(), QPoint(39, 39));
        QCOMPARE(UiRig::find<QGroupBox>(rig.main.setupDialog(), "Frame4")->geometry(),
                 QRect(16, 96, 305, 97));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
