/*
 * Works the controls of the lens and process windows as an operator would and checks both results
 * of each change: the value stored in the parameter table and the frame put in the link's queue.
 * The frames are compared as text, so the register, the data and the bit mask are checked
 * together. Other tests check how the windows are filled from the table, which must queue nothing,
 * and the state they have before any filling. Each test that needs windows builds its own rig, so
 * neither table nor queue carries over between data rows.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QtTest>

#include "model/Display.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;
using orvex::ui::LensWindow;

class DetailTest : public QObject {
    Q_OBJECT
private slots:
    // In these frames the second byte is a mask with ones outside the field being written.
    // IrisGateSel(3) puts 3 in bits 6 and 7, which gives C0 with mask 3F, and ShtPresetSel(7) puts
    // 7 in bits 3 to 5, which gives 38 with mask C7.
    void window1_optionsAndChecks_storeAndQueue_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("frame");
        auto row = [](const char* name, Cam e, int v, const char* frame) {
            QTest::newRow(name) << name << int(e) << v << frame;
        };
        row("LensSel(1)", Cam::LensType, 1, "28/01 01 FE");
        row("IrisGateSel(3)", Cam::IrisGateMode, 3, "28/00 C0 3F");
        row("IrisGateSel(2)", Cam::IrisGateMode, 2, "28/00 80 3F");
        row("IdDspSel(2)", Cam::IdMode, 2, "28/00 02 FC");
        row("TtDspSel(1)", Cam::TitleMode, 1, "28/00 04 F3");
        row("ExtTrigSel(3)", Cam::TriggerShutter, 3, "20/05 C0 3F");
        row("ShtPresetSel(7)", Cam::PresetShutter, 7, "20/05 38 C7");
        row("OpenAdjChk", Cam::OpenAdjust, 1, "28/00 10 EF");
        row("CloseAdjChk", Cam::CloseAdjust, 1, "28/00 20 DF");
    }
    void window1_optionsAndChecks_storeAndQueue() {
        QFETCH(QString, control);
        QFETCH(int, entry);
        QFETCH(int, value);
        QFETCH(QString, frame);
        UiRig rig;
        // LensSel(1) has to start from lens type 0, or the click would change nothing. The other
        // rows run with lens type 1, under which the DC lens group is enabled. The value is
        // written straight into the table, so RefreshAll must bring the controls into line before
        // the click.
        rig.cam(Cam::LensType) = control == QLatin1String("LensSel(1)") ? 0 : 1;
        rig.main.RefreshAll();
        rig.click(rig.main.lensWindow(), control);
        QCOMPARE(int(rig.cam(Cam(entry))), value);
        // Comparing the whole list also proves that neither the refresh nor the click queued a
        // second frame.
        QCOMPARE(rig.queued(), QStringList{frame});
        QVERIFY(!rig.editMark());  // the edit mark belongs to the main window's scene
    }

    // These are all one-bit fields, so the data byte has the field's bit and the mask is its
    // complement: bit 2 gives 04 FB. The rows hold only the frame for switching on; the test
    // derives the one for switching off.
    void window2_switchesStoreAndQueue_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("frame");
        auto row = [](const char* name, Cam e, int v, const char* frame) {
            QTest::newRow(name) << name << int(e) << v << frame;
        };
        row("GammaCont(1)", Cam::GammaSw, 1, "20/02 02 FD");
        row("KneeCont(1)", Cam::KneeSw, 1, "20/02 04 FB");
        row("WhtClipCont(1)", Cam::WhiteClipSw, 1, "20/02 08 F7");
        row("GSyncCont(1)", Cam::GOnSyncSw, 1, "20/11 20 DF");
        row("GlInCont(1)", Cam::GlInImpedance, 1, "20/11 80 7F");
        row("FldCont(1)", Cam::FieldFrameSw, 1, "28/01 10 EF");
        row("SModeCont(1)", Cam::ShadingMode, 1, "28/01 04 FB");
    }
    void window2_switchesStoreAndQueue() {
        QFETCH(QString, control);
        QFETCH(int, entry);
        QFETCH(int, value);
        QFETCH(QString, frame);
        UiRig rig;
        rig.click(rig.main.processWindow(), control);
        QCOMPARE(int(rig.cam(Cam(entry))), value);
        QCOMPARE(rig.queued(), QStringList{frame});
        // Empties the queue so that the next comparison sees only the frame from switching off.
        rig.clearQueue();
        // Replaces the "(1)" at the end of the control's name with "(0)", so each control in the
        // data must end in a one-digit index.
        rig.click(rig.main.processWindow(), control.left(control.size() - 3) + "(0)");
        QCOMPARE(int(rig.cam(Cam(entry))), 0);
        // Characters 6 and 7 are the data byte. "20/02 04 FB" becomes "20/02 00 FB", with the same
        // register and mask, because switching off clears the bit and leaves its neighbours alone.
        QCOMPARE(rig.queued(), QStringList{frame.left(6) + "00" + frame.mid(8)});
    }

    // Both windows have bars called VScroll1 and VScroll2, so the window column decides which is
    // meant: 1 is the lens window, 2 the process window. The bar is moved to -5, which goes out in
    // two's complement in the first byte as FB, with 00 after it.
    void valueBars_ofBothWindows_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("frame");
        QTest::newRow("open limit") << 1 << "VScroll1"
                                    << "OpenLimitDsp" << int(Cam::LensOpenLimit) << "30/3C FB 00";
        QTest::newRow("close limit")
            << 1 << "VScroll2"
            << "CloseLimitDsp" << int(Cam::LensCloseLimit) << "30/3B FB 00";
        QTest::newRow("red shading") << 2 << "VScroll1"
                                     << "ShdRvalue" << int(Cam::RedShading) << "30/8F FB 00";
        QTest::newRow("green shading") << 2 << "VScroll2"
                                       << "ShdGvalue" << int(Cam::GreenShading) << "30/90 FB 00";
        QTest::newRow("blue shading") << 2 << "VScroll3"
                                      << "ShdBvalue" << int(Cam::BlueShading) << "30/91 FB 00";
        QTest::newRow("H phase") << 2 << "VScroll4"
                                 << "HPvalue" << int(Cam::HPhase) << "30/34 FB 00";
    }
    void valueBars_ofBothWindows() {
        QFETCH(int, window);
        QFETCH(QString, bar);
        QFETCH(QString, label);
        QFETCH(int, entry);
        QFETCH(QString, frame);
        UiRig rig;
        // The two window classes differ, so one branch is cast to QWidget to give the conditional
        // a common type.
        QWidget* w =
            window == 1 ? static_cast<QWidget*>(rig.main.lensWindow()) : rig.main.processWindow();
        rig.moveBar(w, bar, -5);
        QCOMPARE(int(rig.cam(Cam(entry))), -5);
        QCOMPARE(UiRig::text(w, label), QStringLiteral("-5"));
        QCOMPARE(rig.queued(), QStringList{frame});
    }

    // The vertical gate position and the gate size have a higher upper bound under PAL than under
    // NTSC. The system comes from the settings text the rig starts with.
    void gateBounds_followTheCameraSystem_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("maxV");
        QTest::addColumn<int>("maxSize");
        QTest::newRow("NTSC") << "NTSC" << 6 << 2;
        QTest::newRow("PAL") << "PAL" << 8 << 3;
    }
    void gateBounds_followTheCameraSystem() {
        QFETCH(QString, system);
        QFETCH(int, maxV);
        QFETCH(int, maxSize);
        UiRig rig("Camera system= " + system.toLatin1() + "\r\n");
        // Twelve presses are more than either bound, so the value has to stop there by itself.
        for (int i = 0; i < 12; ++i)
            rig.spinDown(rig.main.lensWindow(), "PosiVAdj");  // down increases
        for (int i = 0; i < 12; ++i)
            rig.spinUp(rig.main.lensWindow(), "GateSizeAdj");
        QCOMPARE(int(rig.cam(Cam::IrisGateV)), maxV);
        QCOMPARE(int(rig.cam(Cam::IrisGateSize)), maxSize);
        // The label counts sizes from 1 while the table counts from 0, so a stored 2 is shown as
        // 3.
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "GateSizeDsp"), QString::number(maxSize + 1));
        // The extra presses at the bound must not leave a second copy of the final frame. The
        // value is formatted as decimal, which matches the frame's hexadecimal only because both
        // bounds are below 10.
        QCOMPARE(
            rig.queued().count(QStringLiteral("28/05 %1 F0").arg(maxV, 2, 10, QLatin1Char('0'))),
            1);
        // The size sits in bits 5 and 6 of 28/01: NTSC's 2 gives 40 and PAL's 3 gives 60, and the
        // mask 9F leaves those two bits clear.
        QCOMPARE(
            rig.queued().last(),
            QStringLiteral("28/01 %1 9F").arg(maxSize << 5, 2, 16, QLatin1Char('0')).toUpper());
        // At the bound nothing is queued.
        rig.clearQueue();
        rig.spinDown(rig.main.lensWindow(), "PosiVAdj");
        rig.spinUp(rig.main.lensWindow(), "GateSizeAdj");
        QVERIFY(rig.queued().isEmpty());
        // In the other direction the value stops at 0 and does not go negative.
        for (int i = 0; i < 12; ++i)
            rig.spinUp(rig.main.lensWindow(), "PosiVAdj");
        QCOMPARE(int(rig.cam(Cam::IrisGateV)), 0);
    }

    void gateValueFromPal_staysOnNtsc_andCanOnlyDecrease() {
        UiRig rig;
        // 8 is within PAL's range but above the NTSC limit of 6. The value is not pulled down to
        // the limit: a step up in value is ignored, and a step down goes to 7, which is still
        // above 6.
        rig.cam(Cam::IrisGateV) = 8;
        rig.spinDown(rig.main.lensWindow(), "PosiVAdj");
        QVERIFY(rig.queued().isEmpty());
        rig.spinUp(rig.main.lensWindow(), "PosiVAdj");
        QCOMPARE(rig.queued(), QStringList{"28/05 07 F0"});
    }

    void otherSpins_stepWithinTheirBounds() {
        UiRig rig;
        rig.click(rig.main.lensWindow(), "LensSel(1)");  // the iris speed belongs to a DC lens
        // Choosing the lens queued a frame of its own, which would upset the count below.
        rig.clearQueue();
        // With merging on, a newer write to a field can replace one still waiting. Turned off,
        // each step keeps its own frame, so the queue length tells how many presses took effect.
        rig.s.link.setMergeWrites(false);
        for (int i = 0; i < 9; ++i)
            rig.spinDown(rig.main.lensWindow(), "SpeedAdj");
        QCOMPARE(int(rig.cam(Cam::LensSpeed)), -7);
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "SpeedDsp"), QStringLiteral("-7"));
        // Nine presses give seven frames, from 0 down to -7; the two presses at the bound add
        // nothing.
        QCOMPARE(rig.queued().size(), 7);
        // The speed is a signed four-bit number in the top bits of the word: -7 is 1001 in two's
        // complement, so the first byte is 90.
        QCOMPARE(rig.queued().last(), QStringLiteral("30/3A 90 00"));
        rig.clearQueue();
        for (int i = 0; i < 15; ++i)
            rig.spinUp(rig.main.lensWindow(), "PosiHAdj");
        QCOMPARE(int(rig.cam(Cam::IrisGateH)), 11);
        QCOMPARE(rig.queued().last(), QStringLiteral("28/04 0B F0"));
        // Six frames that end at 11 mean the position started at 5; the other nine presses were at
        // the bound. Up increases here, unlike on the vertical position.
        QCOMPARE(rig.queued().size(), 6);
    }

    void lockScan_skipsZeroAndOne() {
        UiRig rig;
        QCOMPARE(int(rig.cam(Cam::VarShutter)), 2);
        auto* bar = UiRig::find<QScrollBar>(rig.main.lensWindow(), "VScroll3");
        // One step down from 2 would land on 1, so the bar goes on to -1.
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(bar->value(), -1);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), -1);
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "LockDsp"), QStringLiteral(" 1/30"));
        // The setting goes out as a signed 16-bit word, high byte first: -1 is FF FF and 2 is 00
        // 02.
        QCOMPARE(rig.queued(), QStringList{"30/38 FF FF"});
        rig.clearQueue();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), 2);
        QCOMPARE(rig.queued(), QStringList{"30/38 00 02"});
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "LockDsp"), QStringLiteral("1/ 60.4"));
        // A jump that lands on 0 or 1 goes on to the next setting in its direction.
        bar->setValue(5);
        // The direction is judged from the bar's last position. From 5 to 1 is downward and gives
        // -1; from there 0 is upward and gives 2, and so is 1 when coming from -3.
        bar->setValue(1);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), -1);
        bar->setValue(0);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), 2);
        bar->setValue(-3);
        bar->setValue(1);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), 2);
        // The bar itself must move on too, or it would stand at 1 while the table holds 2.
        QCOMPARE(bar->value(), 2);
    }

    // Negative settings are shown as a number of frames over the frame rate, 30 or 25. Positive
    // ones are shown as the time for the lines left in the field: 262 under NTSC leaves 262.5 -
    // 262 = 0.5 line, which at about 15734 lines a second is 1/31469 s. PAL has 312.5 lines at
    // 15625 a second, so 300 leaves 12.5 lines, or 1/1250 s.
    void lockScanText_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 NTSC") << 2 << "NTSC"
                                << "1/ 60.4";
        QTest::newRow("260 NTSC") << 260 << "NTSC"
                                  << "1/ 6294";
        QTest::newRow("-2 NTSC") << -2 << "NTSC"
                                 << " 2/30";
        QTest::newRow("-2 PAL") << -2 << "PAL"
                                << " 2/25";
        // The bar skips 0, but the function can still be called with it and then takes the form
        // used for negative settings.
        QTest::newRow("0 NTSC") << 0 << "NTSC"
                                << " 0/30";
        QTest::newRow("-240 PAL") << -240 << "PAL"
                                  << " 240/25";
        QTest::newRow("2 PAL") << 2 << "PAL"
                               << "1/ 50.32";
        QTest::newRow("150 NTSC: one decimal") << 150 << "NTSC"
                                               << "1/ 139.9";
        // The last settings within the field and the first beyond it, where the time would
        // be negative.
        QTest::newRow("262 NTSC: last time") << 262 << "NTSC"
                                             << "1/ 31469";
        QTest::newRow("263 NTSC: lines") << 263 << "NTSC"
                                         << "263 lines";
        QTest::newRow("300 NTSC: the simulator's") << 300 << "NTSC"
                                                   << "300 lines";
        QTest::newRow("512 NTSC: top of the bar") << 512 << "NTSC"
                                                  << "512 lines";
        QTest::newRow("312 PAL: last time") << 312 << "PAL"
                                            << "1/ 31250";
        QTest::newRow("313 PAL: lines") << 313 << "PAL"
                                        << "313 lines";
        // The same 300 is past the end of an NTSC field and shown there as lines, so the switch to
        // lines has to depend on the system.
        QTest::newRow("300 PAL: still a time") << 300 << "PAL"
                                               << "1/ 1250";
    }
    void lockScanText() {
        QFETCH(int, v);
        QFETCH(QString, system);
        QFETCH(QString, text);
        // The result of TvSystemNamed is dereferenced at once, so the system column may only hold
        // names it can resolve.
        QCOMPARE(LockScanText(v, *TvSystemNamed(system)), text);
    }

    // The lens type is chosen in the lens window but also governs controls in the main window: the
    // two iris groups and ShutterSel(5). Both directions are tested, because the controls must be
    // disabled again when the type goes back to 0.
    void lensType_enablesTheDcAndIrisControls() {
        UiRig rig;
        QVERIFY(!rig.main.lensWindow()->findChild<QGroupBox*>("DcTypeFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<QGroupBox*>("IrisValFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<QGroupBox*>("IrisSwFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<ui::SSRibbon*>(QStringLiteral("ShutterSel(%1)").arg(5))
                     ->isEnabled());
        rig.click(rig.main.lensWindow(), "LensSel(1)");
        QVERIFY(rig.main.lensWindow()->findChild<QGroupBox*>("DcTypeFrm")->isEnabled());
        QVERIFY(rig.main.findChild<QGroupBox*>("IrisValFrm")->isEnabled());
        QVERIFY(rig.main.findChild<QGroupBox*>("IrisSwFrm")->isEnabled());
        QVERIFY(rig.main.findChild<ui::SSRibbon*>(QStringLiteral("ShutterSel(%1)").arg(5))
                    ->isEnabled());
        rig.click(rig.main.lensWindow(), "LensSel(0)");
        QVERIFY(!rig.main.findChild<ui::SSRibbon*>(QStringLiteral("ShutterSel(%1)").arg(5))
                     ->isEnabled());
        // Both wrote the same field, and the first had not gone out: the camera gets the last.
        QCOMPARE(rig.queued(), (QStringList{"28/01 00 FE"}));
    }

    void title_isTwelveCharacters_idTheFirstThree() {
        // The multi-camera mode is needed for the second half, since the ID group is disabled
        // without it.
        UiRig rig("Control mode= PDM\r\n");
        LensWindow& w = *rig.main.lensWindow();
        w.findChild<QLineEdit*>("TitleChr")->setText("AB");
        rig.click(&w, "TtOkSw");
        // Short titles are padded with spaces to twelve characters, both in the table and in the
        // frame. Longer ones are cut, so the fourteen characters below lose their last two.
        QCOMPARE(rig.s.table.cameraTitles[1], QStringLiteral("AB          "));
        w.findChild<QLineEdit*>("TitleChr")->setText("FOURTEEN CHARS");
        rig.click(&w, "TtOkSw");
        // Both titles stay in the queue, although a later write to a bit field replaces one that
        // is still waiting.
        QCOMPARE(rig.queued(), (QStringList{"48/00 'AB          '", "48/00 'FOURTEEN CHA'"}));
        w.findChild<QLineEdit*>("TitleChr")->setText(QString());
        rig.click(&w, "TtOkSw");
        // An empty title is still sent, as twelve spaces, which is how an old title gets blanked.
        QCOMPARE(rig.queued().last(), QStringLiteral("48/00 '            '"));

        rig.clearQueue();
        w.findChild<QLineEdit*>("IdChr")->setText("CAM05");
        rig.click(&w, "IdOkSw");
        // The ID is cut to three characters but, unlike the title, not padded: "5" is stored as it
        // is further down.
        QCOMPARE(rig.s.table.cameraIds[1], QStringLiteral("CAM"));
        QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(1))->text(),
                 QStringLiteral("CAM"));
        // Only the current camera's label may change, so camera 2's stays empty.
        QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(2))->text(),
                 QString());
        // The ID is kept in the table only; setting it sends nothing to the camera.
        QVERIFY(rig.queued().isEmpty());
        w.findChild<QLineEdit*>("IdChr")->setText("5");
        rig.click(&w, "IdOkSw");
        QCOMPARE(rig.s.table.cameraIds[1], QStringLiteral("5"));
        // A quote would break the data file's quoting: it is kept as an apostrophe.
        w.findChild<QLineEdit*>("IdChr")->setText("a\"b");
        rig.click(&w, "IdOkSw");
        QCOMPARE(rig.s.table.cameraIds[1], QStringLiteral("a'b"));
    }

    void idSet_isOnlyOfferedInTheMultiCameraMode() {
        UiRig svw;
        QVERIFY(!svw.main.lensWindow()->findChild<QGroupBox*>("IdSetFrm")->isEnabled());
        UiRig pdm("Control mode= PDM\r\n");
        QVERIFY(pdm.main.lensWindow()->findChild<QGroupBox*>("IdSetFrm")->isEnabled());
    }

    // One 16-bit word holds both phases: coarse in the top two bits, fine as a signed byte in the
    // next eight, and six zero bits. For 1 and 5 that is 01 00000101 000000, or 41 40; for 3 and
    // -128 it is 11 10000000 000000, or E0 00.
    void subcarrier_packsCoarseAndFine_data() {
        QTest::addColumn<int>("coarse");
        QTest::addColumn<int>("fine");
        QTest::addColumn<QString>("frame");
        QTest::newRow("1, 5") << 1 << 5 << "30/33 41 40";
        QTest::newRow("0, -1") << 0 << -1 << "30/33 3F C0";
        QTest::newRow("3, -128") << 3 << -128 << "30/33 E0 00";
    }
    void subcarrier_packsCoarseAndFine() {
        QFETCH(int, coarse);
        QFETCH(int, fine);
        QFETCH(QString, frame);
        UiRig rig;
        // Coarse is set in the table without queuing anything, so the single frame shows that
        // moving the fine bar sends the stored coarse phase along with it.
        rig.cam(Cam::ScCoarse) = qint16(coarse);
        rig.moveBar(rig.main.processWindow(), "VScroll5", fine);
        QCOMPARE(rig.queued(), QStringList{frame});
        QCOMPARE(UiRig::text(rig.main.processWindow(), "ScFvalue"), QString::number(fine));
    }

    void subcarrierSpin_sendsBothPhases_andStopsAtItsBounds() {
        UiRig rig;
        // A fine phase of -1 has all eight bits set, so a sign that spilled into the coarse bits
        // would show: the first byte must be 3F, not FF.
        rig.moveBar(rig.main.processWindow(), "VScroll5", -1);
        QCOMPARE(rig.queued(), (QStringList{"30/33 3F C0"}));
        rig.clearQueue();
        rig.spinUp(rig.main.processWindow(), "Spin2");
        // Only the coarse bits differ from the frame before, 00 to 01, which turns 3F into 7F
        // while the fine phase stays.
        QCOMPARE(rig.queued(), (QStringList{"30/33 7F C0"}));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "ScCvalue"), QStringLiteral("1"));
        rig.spinUp(rig.main.processWindow(), "Spin2");
        rig.spinUp(rig.main.processWindow(), "Spin2");
        // Coarse is now at 3, the largest value two bits hold. One more press must neither queue a
        // frame nor wrap round to 0, and the same goes for a press below 0 further down.
        rig.clearQueue();
        rig.spinUp(rig.main.processWindow(), "Spin2");
        QVERIFY(rig.queued().isEmpty());
        QCOMPARE(int(rig.cam(Cam::ScCoarse)), 3);
        for (int i = 0; i < 3; ++i)
            rig.spinDown(rig.main.processWindow(), "Spin2");
        rig.clearQueue();
        rig.spinDown(rig.main.processWindow(), "Spin2");
        QVERIFY(rig.queued().isEmpty());
    }

    void controls_doNothingWhileThePanelFillsThem() {
        UiRig rig;
        // The guard object has to stay in scope for the whole test, because the controls are only
        // held back while it is alive.
        const auto filling = rig.main.fillGuard().fill();
        rig.click(rig.main.lensWindow(), "IdDspSel(1)");
        rig.click(rig.main.processWindow(), "KneeCont(1)");
        rig.moveBar(rig.main.lensWindow(), "VScroll1", 9);
        rig.moveBar(rig.main.processWindow(), "VScroll4", 9);
        QVERIFY(rig.queued().isEmpty());
        // The controls themselves may have moved, but their handlers must leave the table alone as
        // well as the queue.
        QCOMPARE(int(rig.cam(Cam::IdMode)), 0);
        QCOMPARE(int(rig.cam(Cam::HPhase)), 0);
    }

    void formLoad_fillsTheControlsButNotTheBars() {
        UiRig rig(QByteArray(), false);
        // The defaults go in first, since they would overwrite the values set below. Those values
        // are chosen to differ from what the controls show by design, so a control that was never
        // filled cannot pass by chance.
        rig.s.table.InitDefaults();
        rig.cam(Cam::IrisGateMode) = 3;
        rig.cam(Cam::IrisGateH) = 7;
        rig.cam(Cam::IrisGateSize) = 2;
        rig.cam(Cam::PresetShutter) = 4;
        rig.cam(Cam::TriggerShutter) = 2;
        rig.cam(Cam::IdMode) = 1;
        rig.cam(Cam::LensType) = 1;
        rig.cam(Cam::OpenAdjust) = 1;
        rig.cam(Cam::LensSpeed) = -3;
        rig.cam(Cam::LensOpenLimit) = 12;
        rig.cam(Cam::KneeSw) = 1;
        rig.cam(Cam::ShadingMode) = 1;
        rig.cam(Cam::HPhase) = -9;
        rig.cam(Cam::ScCoarse) = 2;
        // Each window fills itself from the table, so both have to be called.
        rig.main.lensWindow()->showInitialValues();
        rig.main.processWindow()->showInitialValues();
        LensWindow& w1 = *rig.main.lensWindow();
        QVERIFY(rig.pressed(&w1, "IrisGateSel(3)"));
        QCOMPARE(UiRig::text(&w1, "PosiHDsp"), QStringLiteral("7"));
        QCOMPARE(UiRig::text(&w1, "GateSizeDsp"), QStringLiteral("3"));
        QVERIFY(rig.pressed(&w1, "ShtPresetSel(4)"));
        QVERIFY(rig.pressed(&w1, "ExtTrigSel(2)"));
        QVERIFY(rig.pressed(&w1, "IdDspSel(1)"));
        QVERIFY(rig.pressed(&w1, "LensSel(1)"));
        QVERIFY(w1.findChild<QGroupBox*>("DcTypeFrm")->isEnabled());
        QVERIFY(w1.findChild<QCheckBox*>("OpenAdjChk")->isChecked());
        QCOMPARE(UiRig::text(&w1, "SpeedDsp"), QStringLiteral("-3"));
        QCOMPARE(UiRig::text(&w1, "OpenLimitDsp"), QStringLiteral("12"));
        // The label already shows the stored 12 while its bar is still at 0; the H phase below has
        // the same split between label and bar.
        QCOMPARE(w1.findChild<QScrollBar*>("VScroll1")->value(), 0);
        QCOMPARE(UiRig::text(&w1, "LockDsp"), QStringLiteral("1/60"));  // left to the refresh
        QVERIFY(rig.pressed(rig.main.processWindow(), "KneeCont(1)"));
        QVERIFY(rig.pressed(rig.main.processWindow(), "SModeCont(1)"));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "HPvalue"), QStringLiteral("-9"));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "ScCvalue"), QStringLiteral("2"));
        QCOMPARE(rig.main.processWindow()->findChild<QScrollBar*>("VScroll4")->value(), 0);
        // Filling moves many controls, and none of that may be taken for an operator's change and
        // sent to the camera.
        QVERIFY(rig.queued().isEmpty());
    }

    // Nothing is filled here, so the controls still show the state they were built with.
    void designStates_ofTheDetailWindows() {
        UiRig rig(QByteArray(), false);
        LensWindow& w1 = *rig.main.lensWindow();
        QVERIFY(rig.pressed(&w1, "IrisGateSel(0)"));
        QVERIFY(rig.pressed(&w1, "ExtTrigSel(0)"));
        QVERIFY(rig.pressed(&w1, "ShtPresetSel(1)"));
        // The button ids of this group have a gap: 0, 2 and 3 exist but 1 does not, so code must
        // not assume that they run on without a break.
        QVERIFY(!(w1.findChild<QButtonGroup*>("IrisGateSel")->button(1) != nullptr));
        QCOMPARE(w1.findChild<QLineEdit*>("IdChr")->text(), QStringLiteral("ID"));
        QCOMPARE(w1.findChild<QLineEdit*>("TitleChr")->text(), QStringLiteral("TITLE"));
        QCOMPARE(UiRig::text(&w1, "Label10"), QStringLiteral("Vartical"));
        // The range takes in 0 and 1 although neither can be chosen, which is why the bar has to
        // step over them.
        QCOMPARE(w1.findChild<QScrollBar*>("VScroll3")->minimum(), -240);
        QCOMPARE(w1.findChild<QScrollBar*>("VScroll3")->maximum(), 512);
        QCOMPARE(UiRig::find<QGroupBox>(rig.main.processWindow(), "Frame8")->title(),
                 QStringLiteral("SHADING "));
        // QButtonGroup returns -1 when no button is checked, so neither gamma button is pressed
        // until the window is filled.
        QCOMPARE(rig.main.processWindow()->findChild<QButtonGroup*>("GammaCont")->checkedId(), -1);
    }
};

QTEST_MAIN(DetailTest)
#include "test_detail.moc"
