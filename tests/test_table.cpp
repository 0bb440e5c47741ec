/*
 * Checks the parameter table: its start-up values, the reset of a working set, the copying of a
 * scene between slots and the order of the data file keys. Scene entries are addressed by camera
 * and slot, camera entries by camera alone. The tests walk the entry lists instead of naming
 * members, so an entry added to a list is covered at once.
 */
#include <QtTest>

#include "model/ParamTable.h"

using namespace orvex;

class TableTest : public QObject {
    Q_OBJECT
private slots:
    void defaults_afterStartup() {
        ParamTable t;
        t.InitDefaults();
        QCOMPARE(t.chosenCamera, qint16(1));
        for (int cam = 0; cam < kCameras; ++cam) {
            QCOMPARE(t.chosenScenes[cam], qint16(1));
            QVERIFY(t.cameraIds[cam].isEmpty());
            QVERIFY(t.cameraTitles[cam].isEmpty());
            for (int slot = 0; slot < kSlots; ++slot) {
                for (const SceneEntryInfo& e : SceneEntries()) {
                    // An entry not named in this chain must start at 0, so a new entry with
                    // another start value needs a branch here.
                    const qint16 want = e.entry == Scene::DtlSw      ? 2
                                        : e.entry == Scene::WhiteBal ? 1
                                        : e.entry == Scene::IrisMode ? 2
                                        : e.entry == Scene::MaxGain  ? 18
                                        : e.entry == Scene::HighGain ? 9
                                        : e.entry == Scene::AgcLimit ? 18
                                                                     : 0;
                    QVERIFY2(t.at(e.entry, cam, slot) == want, e.key);
                }
            }
            for (const CamEntryInfo& e : CamEntries()) {
                const qint16 want = e.entry == Cam::IrisGateH       ? 5
                                    : e.entry == Cam::IrisGateV     ? 4
                                    : e.entry == Cam::IrisGateSize  ? 1
                                    : e.entry == Cam::PresetShutter ? 1
                                    : e.entry == Cam::VarShutter    ? 2
                                                                    : 0;
                // Entries without a key have a null pointer there, so the failure message needs a
                // text of its own.
                QVERIFY2(t.at(e.entry, cam) == want, e.key ? e.key : "adjust switch");
            }
        }
    }

    void defaults_areTheFactoryPreset() {
        ParamTable t;
        t.InitDefaults();
        ParamTable p = t;
        // Two entries of camera 3 are moved off their defaults first; full equality afterwards
        // shows that the reset restores them and leaves everything else alone.
        p.work(Scene::RedGain, 3) = 40;
        p.work(Scene::MaxGain, 3) = 12;
        p.presetWorkingSet(3);
        QVERIFY(p == t);
    }

    void copyScene_copiesTheTwentySceneEntriesOfOneCameraOnly() {
        ParamTable t;
        t.InitDefaults();
        int v = 1;
        // The entries get the values 1, 2, 3 and so on, so a copy that mixed up two of them would
        // be seen.
        for (const SceneEntryInfo& e : SceneEntries())
            t.work(e.entry, 5) = qint16(v++);
        t.at(Cam::HPhase, 5) = 33;
        const ParamTable before = t;
        // The arguments are camera, destination slot and source slot; slot 0 holds the working
        // set, as the first comparison below shows.
        t.CopyScene(5, 3, 0);
        for (const SceneEntryInfo& e : SceneEntries()) {
            QCOMPARE(t.at(e.entry, 5, 3), t.work(e.entry, 5));
            QCOMPARE(t.at(e.entry, 4, 3), before.at(e.entry, 4, 3));
            QCOMPARE(t.at(e.entry, 5, 2), before.at(e.entry, 5, 2));
        }
        // Out-of-range slots are refused rather than written past the table.
        const ParamTable copied = t;
        // One call each for a bad source slot, a bad destination slot and a bad camera; the
        // snapshot taken just before must still match.
        t.CopyScene(5, 0, 7);
        t.CopyScene(5, -1, 0);
        t.CopyScene(9, 0, 1);
        QVERIFY(t == copied);
    }

    void keys_inDataFileOrder() {
        QCOMPARE(SceneEntries().front().key, "Camera mode=");
        QCOMPARE(SceneEntries().back().key, "Agc limit=");
        int unsaved = 0;
        for (const CamEntryInfo& e : CamEntries())
            unsaved += e.key ? 0 : 1;
        QCOMPARE(unsaved, 2);
        QCOMPARE(CamEntries().back().key, "H phase=");
    }
};

QTEST_GUILESS_MAIN(TableTest)
#include "test_table.moc"
