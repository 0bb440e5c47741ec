/*
 * Checks that refreshing the panel's windows makes them show what the parameter table holds, and
 * that doing so queues nothing for the link. The window tests each build their own UiRig, put
 * values straight into the table or the working set, refresh or choose a camera, then read the
 * widgets back by object name. Comparing the queue matters because a Qt control filled by code can
 * signal a change just as one moved by hand. The AUTO tests also hold apart what a control shows
 * and what is stored, as the camera mode may override the first only.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QtTest>

#include "model/Display.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Every entry of one camera away from its default, within what the controls can show.
void fillNonDefault(ParamTable& t, int cam) {
    // Values follow the numeric order of the Scene entries, so a reordered enum shifts them all;
    // there must be at least kSceneEntries of them. Most differ from their neighbours in size or
    // sign, so a control wired to the wrong entry tends to show a wrong number.
    const qint16 scene[] = {0, 1, 3, 7, 2, 1, 0, 1, 1, 1, -11, 12, -13, 14, -15, 16, -17, 15, 4, 8};
    // A refresh takes a stored scene into the working set, so every slot gets the same values and
    // the result does not depend on which scene is chosen.
    for (int slot = 0; slot < kSlots; ++slot) {
        for (int e = 0; e < kSceneEntries; ++e)
            t.at(Scene(e), cam, slot) = scene[e];
    }
    // Same rule for the Cam entries, at least kCamEntries of them. The fourth, 0, and the seventh,
    // -100, are shown converted by their labels; the tests rely on both.
    const qint16 camera[] = {3,   9, 2, 0, 6, 2, -100, 2, 1,   1,  1,   1,   -5, 21,
                             -22, 1, 1, 1, 1, 1, 1,    1, -31, 32, -33, -34, 3,  35};
    for (int e = 0; e < kCamEntries; ++e)
        t.at(Cam(e), cam) = camera[e];
    t.cameraIds[cam] = "C" + QString::number(cam);
    // The trailing blanks are deliberate: the title field is later compared with them still in
    // place.
    t.cameraTitles[cam] = "TITLE " + QString::number(cam) + "     ";
}

}  // namespace

class RefreshTest : public QObject {
    Q_OBJECT
private slots:
    // One row per control mode; the whole list of checks below runs again for each, so the mode
    // must not change what a refresh shows.
    void refreshAll_showsTheTable_andQueuesNothing_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("SVW") << "SVW";
        QTest::newRow("PDM") << "PDM";
        QTest::newRow("KMW") << "KMW";
    }
    void refreshAll_showsTheTable_andQueuesNothing() {
        QFETCH(QString, mode);
        UiRig rig("Control mode= " + mode.toLatin1() + "\r\n");
        rig.s.link.QueueStoreCommand();  // something already waiting stays as it is
        // Compared as a whole after the refresh, so an entry removed or altered fails as surely as
        // one added.
        const QStringList before = rig.queued();
        fillNonDefault(rig.s.table, rig.s.currentCamera);
        rig.main.RefreshAll();
        QCOMPARE(rig.queued(), before);
        // The refresh must also leave sending switched on, or later changes by the operator would
        // go nowhere.
        QVERIFY(rig.main.sending());

        ui::MainWindow& m = rig.main;
        // CAM MODE MANUAL (0): the manual buttons show the table.
        QVERIFY(rig.pressed(&m, "CamModeSel(0)"));
        QVERIFY(rig.pressed(&m, "BarcamSel(1)"));
        QVERIFY(rig.pressed(&m, "DtlSel(3)"));
        QVERIFY(rig.pressed(&m, "ShutterSel(7)"));
        QVERIFY(rig.pressed(&m, "GainSel(2)"));
        QVERIFY(rig.pressed(&m, "AgcSel(1)"));
        QVERIFY(rig.pressed(&m, "WhiteBalSel(0)"));
        QVERIFY(rig.pressed(&m, "WhtPresetSel(1)"));
        QVERIFY(rig.pressed(&m, "ContrastSel(1)"));
        QVERIFY(rig.pressed(&m, "IrisSel(1)"));
        // Label and bar are checked separately, since one can be right while the other still holds
        // its old value.
        QCOMPARE(UiRig::text(&m, "Label6"), QStringLiteral("-11"));
        QCOMPARE(m.findChild<QScrollBar*>("VScroll1")->value(), -11);
        QCOMPARE(UiRig::text(&m, "Label8"), QStringLiteral("-13"));
        QCOMPARE(UiRig::text(&m, "BlackBDsp"), QStringLiteral("-17"));
        QCOMPARE(m.findChild<QScrollBar*>("VScroll7")->value(), -17);
        // The blank stands where a minus sign would go: 15 gives " 15dB", while -3 gives "-3dB".
        QCOMPARE(UiRig::text(&m, "GainMaxDsp"), QStringLiteral(" 15dB"));
        QCOMPARE(UiRig::text(&m, "GainHighDsp"), QStringLiteral(" 4dB"));
        QCOMPARE(UiRig::text(&m, "AgcLimitDsp"), QStringLiteral(" 8dB"));
        QVERIFY(m.findChild<QGroupBox*>("GainValFrm")->isEnabled());  // AGC MANUAL
        QVERIFY(m.findChild<QGroupBox*>("IrisValFrm")->isEnabled());  // a DC lens

        ui::LensWindow& w1 = *m.lensWindow();
        QVERIFY(rig.pressed(&w1, "IrisGateSel(3)"));
        QCOMPARE(UiRig::text(&w1, "PosiHDsp"), QStringLiteral("9"));
        QCOMPARE(UiRig::text(&w1, "GateSizeDsp"), QStringLiteral("1"));  // size 0 shows 1
        QVERIFY(rig.pressed(&w1, "ShtPresetSel(6)"));
        QVERIFY(rig.pressed(&w1, "ExtTrigSel(2)"));
        // The label turns the sign round, the bar does not: a stored -100 reads 100 in front of
        // the slash while the bar stays at -100.
        QCOMPARE(UiRig::text(&w1, "LockDsp"), QStringLiteral(" 100/30"));
        QCOMPARE(w1.findChild<QScrollBar*>("VScroll3")->value(), -100);
        QVERIFY(rig.pressed(&w1, "IdDspSel(2)"));
        QVERIFY(rig.pressed(&w1, "TtDspSel(1)"));
        QVERIFY(rig.pressed(&w1, "LensSel(1)"));
        QVERIFY(w1.findChild<QCheckBox*>("OpenAdjChk")->isChecked());
        QVERIFY(w1.findChild<QCheckBox*>("CloseAdjChk")->isChecked());
        QCOMPARE(UiRig::text(&w1, "SpeedDsp"), QStringLiteral("-5"));
        QCOMPARE(w1.findChild<QScrollBar*>("VScroll1")->value(), 21);
        QCOMPARE(UiRig::text(&w1, "CloseLimitDsp"), QStringLiteral("-22"));
        QCOMPARE(w1.findChild<QLineEdit*>("IdChr")->text(),
                 "C" + QString::number(rig.s.currentCamera));
        QCOMPARE(w1.findChild<QLineEdit*>("TitleChr")->text(),
                 "TITLE " + QString::number(rig.s.currentCamera) + "     ");

        ui::ProcessWindow& w2 = *m.processWindow();
        for (const char* n : {"GammaCont(1)", "KneeCont(1)", "WhtClipCont(1)", "GSyncCont(1)",
                              "GlInCont(1)", "FldCont(1)", "SModeCont(1)"}) {
            // QVERIFY2 prints the button's name, without which a failure in this loop would not
            // tell which one it was.
            QVERIFY2(rig.pressed(&w2, n), n);
        }
        QCOMPARE(UiRig::text(&w2, "ShdRvalue"), QStringLiteral("-31"));
        QCOMPARE(w2.findChild<QScrollBar*>("VScroll3")->value(), -33);
        QCOMPARE(UiRig::text(&w2, "ScFvalue"), QStringLiteral("-34"));
        QCOMPARE(w2.findChild<QScrollBar*>("VScroll5")->value(), -34);
        QCOMPARE(UiRig::text(&w2, "ScCvalue"), QStringLiteral("3"));
        QCOMPARE(UiRig::text(&w2, "HPvalue"), QStringLiteral("35"));
    }

    void refreshAll_inAuto_keepsTheCameraModeRuleInForce() {
        UiRig rig;
        rig.work(Scene::CamMode) = 1;
        rig.cam(Cam::GammaSw) = 1;
        // A plain RefreshAll would replace the working set with the stored scene and lose the AUTO
        // mode set above; this helper refreshes with the values kept.
        rig.refreshWithWorkingSet();
        QVERIFY(rig.queued().isEmpty());
        // AUTO locks controls in all three windows, so the groups below are looked up in the main,
        // process and lens windows.
        QVERIFY(rig.pressed(&rig.main, "CamModeSel(1)"));
        QVERIFY(!rig.main.findChild<QGroupBox*>("WhiteBalFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<QGroupBox*>("AgcFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<QGroupBox*>("ShutterFrm")->isEnabled());
        QVERIFY(!rig.main.findChild<QGroupBox*>("PaintFrm")->isEnabled());
        QVERIFY(!rig.main.processWindow()->findChild<QGroupBox*>("Frame1")->isEnabled());
        QVERIFY(!rig.main.lensWindow()->findChild<QGroupBox*>("LensTypeFrm")->isEnabled());
        // Filled holding the fill guard: the rule's gamma selection stored nothing.
        QCOMPARE(int(rig.cam(Cam::GammaSw)), 1);
        // A second refresh with the same mode leaves the rule as it is.
        rig.main.RefreshAll();
        QVERIFY(!rig.main.findChild<QGroupBox*>("WhiteBalFrm")->isEnabled());
        QVERIFY(rig.queued().isEmpty());
    }

    // An operator's path: a scene stored in AUTO, recalled while the gamma is OFF, then Set up
    // confirmed unchanged. The detail window's own refresh must not undo the AUTO rule.
    void refreshAll_afterTheDetailWindows_keepsGammaOnInAuto() {
        UiRig rig;
        rig.click(rig.main.processWindow(), "GammaCont(1)");
        // The scene must be stored while AUTO is on, so that recalling it later brings AUTO back.
        rig.click(&rig.main, "CamModeSel(1)");
        rig.click(&rig.main, "SceneStore");
        rig.click(rig.main.storeDialog(), "StoreScene(2)");
        rig.click(rig.main.storeDialog(), "StoreOk");
        rig.click(&rig.main, "CamModeSel(0)");
        // Gamma is switched OFF again after leaving AUTO, and the next line makes sure it is
        // stored so; otherwise the recall would have nothing to override.
        rig.click(rig.main.processWindow(), "GammaCont(1)");
        QCOMPARE(int(rig.cam(Cam::GammaSw)), 1);
        rig.click(&rig.main, "LoadScene(2)");
        QVERIFY(rig.pressed(rig.main.processWindow(), "GammaCont(0)"));
        // Drops what the clicks and the recall queued, so the last check sees only what confirming
        // Set up adds.
        rig.clearQueue();
        rig.main.findChild<QAction*>("Setup")->trigger();
        rig.click(rig.main.setupDialog(), "Ok");
        QVERIFY(rig.pressed(&rig.main, "CamModeSel(1)"));
        QVERIFY(rig.pressed(rig.main.processWindow(), "GammaCont(0)"));
        QVERIFY(!rig.main.processWindow()->findChild<QGroupBox*>("Frame1")->isEnabled());
        QVERIFY(rig.pressed(&rig.main, "WhiteBalSel(2)"));
        QVERIFY(rig.pressed(&rig.main, "AgcSel(2)"));
        QCOMPARE(int(rig.cam(Cam::GammaSw)), 1);  // shown ON, still stored OFF
        QVERIFY(rig.queued().isEmpty());
    }

    void refreshAll_takesTheSceneIntoTheWorkingSet_andHidesTheEditMark() {
        UiRig rig;
        // Scene 1 gets 7 while the bar goes to 30, so the value found afterwards tells which of
        // the two won: the refresh discards the unsaved edit.
        rig.s.table.at(Scene::RedGain, 0, 1) = 7;
        rig.moveBar(&rig.main, "VScroll4", 30);
        QVERIFY(rig.editMark());
        rig.main.RefreshAll();
        QCOMPARE(int(rig.work(Scene::RedGain)), 7);
        QCOMPARE(rig.main.findChild<QScrollBar*>("VScroll4")->value(), 7);
        QVERIFY(!rig.editMark());
    }

    // checkedId() is -1 when no button of a group is checked. Each value below has no button of
    // its own, and the old choice must not stay pressed, as it would show a setting that is not
    // stored.
    void valuesNoMemberRepresents_showNoMemberPressed_andBreakNothing() {
        UiRig rig;
        rig.work(Scene::ShutterMode) = 2;
        rig.work(Scene::DtlSw) = 9;
        rig.work(Scene::CamMode) = 4;
        rig.cam(Cam::IrisGateMode) = 1;
        rig.cam(Cam::PresetShutter) = 0;
        rig.cam(Cam::GammaSw) = 5;
        rig.work(Scene::RedGain) = 500;  // beyond the bar
        rig.refreshWithWorkingSet();
        QCOMPARE(rig.main.findChild<QButtonGroup*>("ShutterSel")->checkedId(), -1);
        QCOMPARE(rig.main.findChild<QButtonGroup*>("DtlSel")->checkedId(), -1);
        QCOMPARE(rig.main.findChild<QButtonGroup*>("CamModeSel")->checkedId(), -1);
        QCOMPARE(rig.main.lensWindow()->findChild<QButtonGroup*>("IrisGateSel")->checkedId(), -1);
        QCOMPARE(rig.main.lensWindow()->findChild<QButtonGroup*>("ShtPresetSel")->checkedId(), -1);
        QCOMPARE(rig.main.processWindow()->findChild<QButtonGroup*>("GammaCont")->checkedId(), -1);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("500"));
        // QScrollBar limits a value to its range, so 500 stops at the bar's end, 127. The label
        // still tells the true number, and the limited one must not find its way back into the
        // working set.
        QCOMPARE(rig.main.findChild<QScrollBar*>("VScroll4")->value(), 127);
        QCOMPARE(int(rig.work(Scene::RedGain)), 500);
        QVERIFY(rig.queued().isEmpty());
        // The user can still choose a member afterwards.
        rig.click(&rig.main, "DtlSel(1)");
        // Exactly one entry: the odd values shown before neither block the click nor add entries
        // of their own.
        QCOMPARE(rig.queued(), QStringList{"20/07 04 F3"});
    }

    // Camera 4 differs in red gain alone and camera 7 in everything, so 4 and then 14 prove that
    // each click shows the chosen camera's own values.
    void multiCamera_showsTheChosenCamerasValues() {
        UiRig rig("Control mode= PDM\r\n");
        fillNonDefault(rig.s.table, 7);
        rig.s.table.at(Scene::RedGain, 4, 1) = 4;
        rig.click(&rig.main, "CamSel(4)");
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("4"));
        rig.click(&rig.main, "CamSel(7)");
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("14"));
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "PosiHDsp"), QStringLiteral("9"));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "HPvalue"), QStringLiteral("35"));
        // Only slot 1 was written for camera 4; finding 4 in slot 0 shows that choosing the camera
        // copied its scene into the working set.
        QCOMPARE(int(rig.s.table.at(Scene::RedGain, 4, 0)), 4);
        QVERIFY(rig.queued().isEmpty());
    }

    void showCamIds_showsTheEightIds() {
        UiRig rig("Control mode= PDM\r\n");
        // Cameras count from 1 here. The IDs run 11, 22 up to 88, all different, so two labels
        // swapped would be noticed.
        for (int cam = 1; cam <= 8; ++cam)
            rig.s.table.cameraIds[cam] = QString::number(cam * 11);
        rig.main.ShowCamIds();
        for (int cam = 1; cam <= 8; ++cam)
            QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(cam))->text(),
                     QString::number(cam * 11));
    }

    void formatDb_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("text");
        // One blank for zero and above whatever the number of digits: 9 gives " 9dB", not padded
        // to the width of " 18dB".
        QTest::newRow("18") << 18 << " 18dB";
        QTest::newRow("9") << 9 << " 9dB";
        QTest::newRow("6") << 6 << " 6dB";
        QTest::newRow("0") << 0 << " 0dB";
        QTest::newRow("-3") << -3 << "-3dB";
    }
    void formatDb() {
        QFETCH(int, v);
        QFETCH(QString, text);
        QCOMPARE(FormatDb(v), text);
    }
};

// Makes the QApplication that widgets need. The moc include has to follow because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(RefreshTest)
#include "test_refresh.moc"
