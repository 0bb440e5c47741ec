// Scene memory of the main window and the store dialog.
#include <QtTest>

#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

using SceneValues = QList<int>;

// A scene unlike the factory preset in every entry the main settings send.
const SceneValues kScene = {0, 1, 3, 1, 1, 1, 0, 1, 1, 1, -3, 4, 5, 33, -34, 35, -36, 15, 7, 12};
// The eighteen main-settings frames that send it.
const QStringList kSceneFrames = {
    "20/00 01 FE", "20/01 20 9F", "20/04 11 C0", "20/05 01 F8", "20/07 0C F3", "20/08 03 FC",
    "28/01 00 7F", "28/06 07 E0", "28/07 0F E0", "28/08 0C E0", "30/18 21 00", "30/1A DE 00",
    "30/21 23 00", "30/23 DC 00", "30/2A 04 00", "30/2B FD 00", "30/2E 05 00", "30/39 05 00",
};
// What Command1 must put into slot 0. Entries follow the order of Scene, so entry 13 is the red
// gain, and the last three, 18, 9 and 18, come out in kPresetFrames as 28/07 12, 28/06 09 and
// 28/08 12, in hexadecimal. Negative values in kSceneFrames are in two's complement: -34 is sent
// as DE, which is 256 - 34 = 222.
const SceneValues kPreset = {0, 0, 2, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 18, 9, 18};
const QStringList kPresetFrames = {
    "20/00 00 FE", "20/01 00 9F", "20/04 06 C0", "20/05 00 F8", "20/07 08 F3", "20/08 00 FC",
    "28/01 00 7F", "28/06 09 E0", "28/07 12 E0", "28/08 12 E0", "30/18 00 00", "30/1A 00 00",
    "30/21 00 00", "30/23 00 00", "30/2A 00 00", "30/2B 00 00", "30/2E 00 00", "30/39 00 00",
};

// Writes straight into the table, so nothing is queued and no window changes until a button or
// RefreshAll takes the slot up. Slot 0 is the working set and 1 to 4 are the stored scenes.
void putScene(ParamTable& t, int cam, int slot, const SceneValues& v) {
    // The list needs at least kSceneEntries values, as QList::at asserts on an index past the end.
    for (int e = 0; e < kSceneEntries; ++e)
        t.at(Scene(e), cam, slot) = qint16(v.at(e));
}

// Reads a slot back in the order putScene writes it, so that one QCOMPARE covers the whole scene
// and a failure names the first entry that differs.
SceneValues sceneOf(const ParamTable& t, int cam, int slot) {
    SceneValues v;
    for (int e = 0; e < kSceneEntries; ++e)
        v << t.at(Scene(e), cam, slot);
    return v;
}

// kScene, told apart per slot by its red paint gain.
SceneValues sceneFor(int slot) {
    // The copy leaves kScene untouched for the other tests.
    SceneValues v = kScene;
    // Slot 1 gets 10 and slot 4 gets 40. None of these equals the 99 that edit() sets, so the
    // number shown tells which scene is on the panel.
    v[int(Scene::RedGain)] = 10 * slot;
    return v;
}

// Edits two settings of the working set as the user would, which shows the edit mark.
void edit(UiRig& rig) {
    // 99 goes to the red gain, which kScene holds as 33 and sceneFor as 10 to 40, so the edit
    // differs from any scene the tests load.
    rig.moveBar(&rig.main, "VScroll4", 99);
    rig.click(&rig.main, "DtlSel(0)");
    // A failing QVERIFY in a helper returns from the helper alone. The test is marked as failed,
    // but its next lines still run.
    QVERIFY(rig.editMark());
}

}  // namespace

// Each test builds its own UiRig, so no table, queue or file state passes from one test to the
// next.
class ScenesTest : public QObject {
    Q_OBJECT
private slots:
    void loadScene_takesTheSceneIntoTheWorkingSet_andSendsIt() {
        UiRig rig;
        putScene(rig.s.table, 0, 3, kScene);
        edit(rig);
        // The edits queued frames of their own, which would otherwise stand before the eighteen
        // compared at the end.
        rig.clearQueue();
        // Taken after the edit and before the click, so a difference in slots 1 to 4 can come from
        // the load alone.
        const ParamTable before = rig.s.table;

        rig.click(&rig.main, "LoadScene(3)");

        QCOMPARE(int(rig.s.table.chosenScenes[0]), 3);
        QCOMPARE(sceneOf(rig.s.table, 0, 0), kScene);
        // Slot 0 is left out because the load is meant to change it.
        for (int slot = 1; slot <= 4; ++slot)
            QCOMPARE(sceneOf(rig.s.table, 0, slot), sceneOf(before, 0, slot));
        QVERIFY(rig.pressed(&rig.main, "LoadScene(3)"));
        QVERIFY(!rig.pressed(&rig.main, "LoadScene(1)"));
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("33"));
        QCOMPARE(UiRig::text(&rig.main, "Label6"), QStringLiteral("-3"));
        QVERIFY(rig.pressed(&rig.main, "DtlSel(3)"));
        QVERIFY(rig.pressed(&rig.main, "ShutterSel(1)"));
        QCOMPARE(UiRig::text(&rig.main, "GainMaxDsp"), QStringLiteral(" 15dB"));
        QVERIFY(!rig.editMark());
        // Compares order and count as well, so a frame sent twice or an extra one from a control
        // being updated fails here.
        QCOMPARE(rig.queued(), kSceneFrames);
    }

    // chosenScenes remembers which slot was loaded. Clear copies that slot over the edits, and the
    // number itself stays at 3.
    void clear_reloadsTheLastLoadedScene_andSendsIt() {
        UiRig rig;
        putScene(rig.s.table, 0, 3, kScene);
        rig.click(&rig.main, "LoadScene(3)");
        edit(rig);
        rig.clearQueue();

        rig.click(&rig.main, "SceneClear");

        QCOMPARE(sceneOf(rig.s.table, 0, 0), kScene);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("33"));
        QVERIFY(rig.pressed(&rig.main, "DtlSel(3)"));
        QVERIFY(!rig.editMark());
        QCOMPARE(rig.queued(), kSceneFrames);
        QCOMPARE(int(rig.s.table.chosenScenes[0]), 3);
    }

    // The rows separate the loaded scene from the one stored into: without a choice the two are
    // the same, and with one they differ.
    void store_copiesTheWorkingSetIntoTheChosenScene_data() {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("chosen");  // 0: none, "Ok" at once
        QTest::addColumn<int>("into");
        QTest::newRow("Ok at once: the loaded scene 3") << 3 << 0 << 3;
        QTest::newRow("loaded 1, 3 chosen") << 1 << 3 << 3;
        QTest::newRow("loaded 4, 1 chosen") << 4 << 1 << 1;
    }
    void store_copiesTheWorkingSetIntoTheChosenScene() {
        QFETCH(int, loaded);
        QFETCH(int, chosen);
        QFETCH(int, into);
        UiRig rig;
        for (int slot = 1; slot <= 4; ++slot)
            putScene(rig.s.table, 0, slot, sceneFor(slot));
        // The scene number is set directly and RefreshAll loads that slot into the working set,
        // which avoids the frames a click on LoadScene would queue.
        rig.s.table.chosenScenes[0] = qint16(loaded);
        rig.main.RefreshAll();
        edit(rig);
        rig.clearQueue();
        // Slot 0 of this copy holds the edited working set, the source the store has to copy from.
        const ParamTable before = rig.s.table;

        rig.click(&rig.main, "SceneStore");
        QVERIFY(rig.main.storeDialog()->isVisible());
        QVERIFY(!rig.main.storeDialog()->isModal());
        // The dialog opens with the loaded scene pressed, which is why Ok without a choice stores
        // back into it.
        QVERIFY(rig.pressed(rig.main.storeDialog(), QStringLiteral("StoreScene(%1)").arg(loaded)));
        QCOMPARE(int(rig.s.table.storeScene), loaded);
        if (chosen)
            rig.click(rig.main.storeDialog(), QStringLiteral("StoreScene(%1)").arg(chosen));
        rig.click(rig.main.storeDialog(), "StoreOk");

        QVERIFY(rig.main.storeDialog()->isHidden());
        for (int slot = 0; slot <= 4; ++slot) {
            // With scene 1 loaded and 3 chosen, slot 3 must now equal the old slot 0, while slots
            // 0, 1, 2 and 4 must equal themselves.
            const int from = slot == into ? 0 : slot;
            QCOMPARE(sceneOf(rig.s.table, 0, slot), sceneOf(before, 0, from));
        }
        QVERIFY(!rig.editMark());
        // Storing into another scene does not make it the loaded one.
        QCOMPARE(int(rig.s.table.chosenScenes[0]), loaded);
        QVERIFY(rig.pressed(&rig.main, QStringLiteral("LoadScene(%1)").arg(loaded)));
        // Storing is a copy within the table, so the camera is sent nothing.
        QVERIFY(rig.queued().isEmpty());

        // CLEAR goes back to the loaded scene, whichever scene was stored into.
        rig.click(&rig.main, "SceneClear");
        // With 4 loaded and 1 stored into, slot 4 still has its own gain and 40 is shown. With 3
        // loaded and stored into, slot 3 now holds the edit and 99 is shown.
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"),
                 into == loaded ? QStringLiteral("99") : QString::number(10 * loaded));
    }

    void store_chancelChangesNothing() {
        UiRig rig;
        edit(rig);
        rig.clearQueue();
        const ParamTable before = rig.s.table;
        rig.click(&rig.main, "SceneStore");
        rig.click(rig.main.storeDialog(), "StoreScene(2)");
        rig.click(rig.main.storeDialog(), "StoreChancel");

        QVERIFY(rig.main.storeDialog()->isHidden());
        // A copy, so that the one field allowed to differ can be evened out before the whole
        // tables are compared.
        ParamTable now = rig.s.table;
        QCOMPARE(int(now.storeScene), 2);  // the next opening overwrites it
        now.storeScene = before.storeScene;
        QVERIFY(now == before);
        QVERIFY(rig.editMark());
        QVERIFY(rig.queued().isEmpty());

        // Opening again takes the loaded scene, 1, and drops the 2 left by the cancelled choice.
        rig.click(&rig.main, "SceneStore");
        QVERIFY(rig.pressed(rig.main.storeDialog(), "StoreScene(1)"));
        QCOMPARE(int(rig.s.table.storeScene), 1);
    }

    void preset_showsTheFactoryValues_andClearBringsBackTheScene() {
        UiRig rig;
        putScene(rig.s.table, 0, 1, kScene);
        rig.main.RefreshAll();
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("33"));

        rig.click(&rig.main, "Command1");

        QCOMPARE(sceneOf(rig.s.table, 0, 0), kPreset);
        // The preset replaces the working set and leaves the stored scene alone, which is what
        // lets Clear bring it back below.
        QCOMPARE(sceneOf(rig.s.table, 0, 1), kScene);
        QCOMPARE(int(rig.s.table.chosenScenes[0]), 1);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("0"));
        QCOMPARE(UiRig::text(&rig.main, "Label6"), QStringLiteral("0"));
        QVERIFY(rig.pressed(&rig.main, "DtlSel(2)"));
        QVERIFY(rig.pressed(&rig.main, "IrisSel(2)"));
        QVERIFY(rig.pressed(&rig.main, "WhiteBalSel(1)"));
        QVERIFY(rig.pressed(&rig.main, "ShutterSel(0)"));
        QCOMPARE(UiRig::text(&rig.main, "GainMaxDsp"), QStringLiteral(" 18dB"));
        QCOMPARE(UiRig::text(&rig.main, "GainHighDsp"), QStringLiteral(" 9dB"));
        QCOMPARE(UiRig::text(&rig.main, "AgcLimitDsp"), QStringLiteral(" 18dB"));
        QCOMPARE(rig.queued(), kPresetFrames);
        // The working set now differs from the loaded scene, so the preset counts as an edit.
        QVERIFY(rig.editMark());

        rig.clearQueue();
        rig.click(&rig.main, "SceneClear");
        QCOMPARE(sceneOf(rig.s.table, 0, 0), kScene);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("33"));
        QVERIFY(!rig.editMark());
        QCOMPARE(rig.queued(), kSceneFrames);
    }

    void refresh_pressesTheSceneButton_queuingNothing_data() {
        QTest::addColumn<int>("scene");
        QTest::newRow("2") << 2;
        QTest::newRow("4") << 4;
    }
    void refresh_pressesTheSceneButton_queuingNothing() {
        QFETCH(int, scene);
        UiRig rig;
        putScene(rig.s.table, 0, scene, kScene);
        rig.s.table.chosenScenes[0] = qint16(scene);
        // The mark is set without an edit, so that the refresh has something to take away.
        rig.main.SetEditMark(1);
        rig.main.RefreshAll();
        QVERIFY(rig.pressed(&rig.main, QStringLiteral("LoadScene(%1)").arg(scene)));
        QCOMPARE(int(rig.s.table.chosenScenes[0]), scene);
        QCOMPARE(sceneOf(rig.s.table, 0, 0), kScene);
        QVERIFY(!rig.editMark());
        QVERIFY(rig.queued().isEmpty());
        // Filling the controls must not leave sending switched off, or later adjustments would not
        // reach the camera.
        QVERIFY(rig.main.sending());
    }

    void multiCamera_selectingACameraAgain_showsItsSceneNotTheEdits() {
        UiRig rig("Control mode= PDM\r\n");
        // The middle argument is the camera. Cameras 2 and 3 get different gains in their scene 1,
        // so the display tells which one is shown.
        rig.s.table.at(Scene::RedGain, 2, 1) = 22;
        rig.s.table.at(Scene::RedGain, 3, 1) = 33;
        rig.click(&rig.main, "CamSel(2)");
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("22"));
        rig.moveBar(&rig.main, "VScroll4", 70);
        QVERIFY(rig.editMark());
        rig.clearQueue();

        rig.click(&rig.main, "CamSel(3)");
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("33"));
        rig.click(&rig.main, "CamSel(2)");

        QCOMPARE(rig.s.currentCamera, 2);
        // Selecting the camera again reloads slot 0 from its scene, so the 70 set above is gone
        // from the table as well as from the display.
        QCOMPARE(int(rig.s.table.at(Scene::RedGain, 2, 0)), 22);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("22"));
        QCOMPARE(rig.main.findChild<QScrollBar*>("VScroll4")->value(), 22);
        QVERIFY(!rig.editMark());
        QVERIFY(rig.queued().isEmpty());
    }
};

// The class with Q_OBJECT is declared in this source, so its moc output has to be included below
// it.
QTEST_MAIN(ScenesTest)
#include "test_scenes.moc"
