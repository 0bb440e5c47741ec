/*
 * Checks which changes become undo steps, how steps are named and what an undo sends. Rig joins a
 * session to its history; changes go through the parameter service, or straight into the table
 * where a step must not arise, and the event loop is turned afterwards so that the history can
 * close the step. Nothing pumps the link, so frames pile up in its queue until sent() reads and
 * empties it. Stacks are kept per camera, and the history's group undoes on the stack of the
 * camera last chosen.
 */
#include <QtTest>

#include "app/ParameterHistory.h"
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// A session with the defaults, its history, and the event loop turned after every change as
// the windows' events would be.
struct Rig {
    // Members are built in this order and destroyed in reverse: the history goes before the
    // session it refers to, and the directory outlives both.
    QTemporaryDir dir;
    Session session{std::make_unique<test::FakeSerialPort>(),
                    std::make_unique<test::ScriptedPrompter>(), dir.path()};
    ParameterService& service = session.parameters;
    ParameterHistory history{session};

    // The mode and the IDs must be set before choose(), which works out the current camera from
    // the table and the mode. The two IDs let the multi-camera tests tell from a frame which
    // camera it is for.
    explicit Rig(const QString& mode = QStringLiteral("SVW"), int camNo = 0) {
        session.settings.mode = *ControlModeNamed(mode);
        session.table.InitDefaults();
        session.table.cameraIds[2] = QStringLiteral("C02");
        session.table.cameraIds[3] = QStringLiteral("C03");
        choose(camNo);
    }
    // The order matters: the rule turns the chosen camera into session.currentCamera, and
    // followCamera then makes that camera's stack the active one.
    void choose(int camNo) {
        session.table.chosenCamera = static_cast<qint16>(camNo);
        session.applyCurrentCameraRule();
        history.followCamera();
    }
    // One operator event.
    void adjust(EntryRef p, const ParameterValue& v) {
        // set() gives a true value when it refuses a change, so a refusal fails the test here.
        // Turning the event loop ends the operator event: two adjust() calls outside a gesture
        // make two steps.
        QVERIFY(!service.set(p, v, Origin::Operator));
        QCoreApplication::processEvents();
    }
    QUndoStack& stack() { return history.stack(session.currentCamera); }
    qint16& work(Scene e) { return session.table.work(e, session.currentCamera); }
    // Empties the queue as it reads it, so that a later call shows just the frames queued since.
    // Tests call it for that effect alone before an undo whose frames they check.
    QStringList sent() {
        const QStringList out = test::FrameTexts(session.link.queue());
        session.link.clearQueue();
        return out;
    }
};

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void change_isANamedStep_undoAndRedoSendThroughTheService() {
        Rig rig;
        rig.adjust(Scene::RedGain, -10);
        rig.adjust(Scene::RedGain, -4);
        rig.sent();
        QCOMPARE(rig.stack().count(), 2);
        QCOMPARE(rig.stack().undoText(), QString::fromUtf8("R gain -10 → -4"));
        QSignalSpy changes(&rig.service, &ParameterService::changed);
        rig.history.group().undo();
        QCOMPARE(rig.work(Scene::RedGain), -10);
        // -10 as a signed byte is F6h; the redo below sends -4 as FCh.
        QCOMPARE(rig.sent(), QStringList{"30/18 F6 00"});
        QCOMPARE(changes.count(), 1);
        // The fourth argument of changed is the origin: an undo is announced as an operator's
        // change, yet must not be recorded as a new step.
        QCOMPARE(changes.at(0).at(3).value<Origin>(), Origin::Operator);
        QCOMPARE(rig.stack().count(), 2);  // undo made no step of its own
        rig.history.group().redo();
        QCOMPARE(rig.work(Scene::RedGain), -4);
        QCOMPARE(rig.sent(), QStringList{"30/18 FC 00"});
        rig.history.group().undo();
        rig.history.group().undo();
        QCOMPARE(rig.work(Scene::RedGain), 0);
        QVERIFY(!rig.stack().canUndo());
    }

    // Values are given as stored and names as shown. Stored gate size 2 reads "3" and its old
    // value 1 reads "2"; a title is padded to 12 characters, so STUDIO gets six blanks.
    void stepNames_useTheWindowsForms_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("choice") << "white_balance.mode" << QVariant(2)
                                << "White balance MEMORY → AUTO";
        QTest::newRow("dB") << "gain.max" << QVariant(12) << "Max gain 18dB → 12dB";
        QTest::newRow("on/off") << "contrast.on" << QVariant(1) << "Contrast OFF → ON";
        QTest::newRow("gate size, shown one higher")
            << "iris_gate.size" << QVariant(2) << "Gate size 2 → 3";
        QTest::newRow("title") << "id.title" << QVariant("STUDIO")
                               << "Title \"\" → \"STUDIO      \"";
    }
    void stepNames_useTheWindowsForms() {
        QFETCH(QString, parameter);
        QFETCH(QVariant, value);
        QFETCH(QString, name);
        Rig rig;
        const EntryRef p = FindParameter(parameter)->entry;
        // A QVariant made from a string literal holds a QString, which separates the title row
        // from the numeric ones.
        if (value.typeId() == QMetaType::QString)
            rig.adjust(p, value.toString());
        else
            rig.adjust(p, value.toInt());
        QCOMPARE(rig.stack().undoText(), name);
    }

    // One drag of a bar, one hold of a spin arrow: one step; a gesture back where it started
    // leaves none; another parameter or another gesture starts a new one.
    void gesture_isOneStepPerParameter() {
        Rig rig;
        rig.history.beginGesture();
        for (int v = 1; v <= 30; ++v)
            rig.adjust(Scene::RedGain, v);
        rig.history.endGesture();
        QCOMPARE(rig.stack().count(), 1);
        QCOMPARE(rig.stack().undoText(), QString::fromUtf8("R gain 0 → 30"));

        rig.history.beginGesture();
        rig.adjust(Scene::BlueGain, 3);
        rig.adjust(Scene::BlueGain, 0);
        rig.history.endGesture();
        QCOMPARE(rig.stack().count(), 1);

        // Within this one gesture red makes a step and the two blue changes make another, 0 → 5.
        // The key press after it is a step of its own although it is blue again, which gives 1 + 2
        // + 1 = 4.
        rig.history.beginGesture();
        rig.adjust(Scene::RedGain, 31);
        rig.adjust(Scene::BlueGain, 2);
        rig.adjust(Scene::BlueGain, 5);
        rig.history.endGesture();
        rig.adjust(Scene::BlueGain, 6);  // a key press after the drag
        QCOMPARE(rig.stack().count(), 4);
        rig.sent();
        // The three undos take blue from 6 to 5, blue from 5 to 0 and red from 31 to 30. The first
        // two write 30/1A one after the other, so the unsent 05h is replaced by 00h and two frames
        // remain.
        rig.history.group().undo();
        rig.history.group().undo();
        rig.history.group().undo();
        QCOMPARE(rig.work(Scene::BlueGain), 0);
        QCOMPARE(rig.work(Scene::RedGain), 30);
        // Each undo sends one frame; the link merges the unsent tail as usual.
        QCOMPARE(rig.sent(), (QStringList{"30/1A 00 00", "30/18 1E 00"}));
    }

    void answersRefreshesFilesAndRemoteClients_makeNoSteps() {
        Rig rig;
        QVERIFY(rig.service.applyAnswer({0x32, 0x18, QByteArray::fromHex("0C00")}));
        // A different value for each origin, so that no set() merely repeats the one before and
        // passes for that reason.
        for (Origin o : {Origin::Refresh, Origin::File, Origin::Remote, Origin::CameraAnswer})
            rig.service.set(Scene::BlueGain, static_cast<int>(o) + 1, o);
        rig.service.announceAll(Origin::Refresh);
        QCoreApplication::processEvents();
        QCOMPARE(rig.stack().count(), 0);
    }

    // What a setting's rule changes with it belongs to the same step.
    void cameraModeAndItsRule_areOneStep() {
        Rig rig;
        // Written straight into the table, so it makes no step; the camera mode's rule then has
        // something to change, and the undo something to restore.
        rig.session.table.at(Cam::GammaSw, 0) = 1;  // OFF
        rig.adjust(Scene::CamMode, 1);
        QCOMPARE(rig.session.table.at(Cam::GammaSw, 0), 0);
        QCOMPARE(rig.stack().count(), 1);
        QCOMPARE(rig.stack().undoText(), QString::fromUtf8("Camera mode MANUAL → AUTO"));
        rig.history.group().undo();
        QCOMPARE(rig.work(Scene::CamMode), 0);
        QCOMPARE(rig.session.table.at(Cam::GammaSw, 0), 1);
    }

    // Whole-set operations are one step each; undo sends only what differs.
    void bulkOperations_areOneStepEach_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("scene recall") << "recall";
        QTest::newRow("preset") << "preset";
        QTest::newRow("data file load") << "file";
        QTest::newRow("take camera values") << "take";
    }
    void bulkOperations_areOneStepEach() {
        QFETCH(QString, operation);
        Rig rig;
        auto& t = rig.session.table;
        rig.adjust(Scene::RedGain, 7);
        rig.adjust(Scene::MasterBlack, -3);
        // Sets up a state in which the four operations each change red 7 and master black -3.
        // Camera 4's scene is saved as 44 and then made 45, so that a file load also changes an
        // entry outside the current camera, and the undo has to bring 45 back.
        t.at(Scene::RedGain, 0, 2) = 20;
        t.at(Scene::RedGain, 4, 1) = 44;  // another camera's scene
        QVERIFY(rig.session.SaveDataFile());
        t.at(Scene::RedGain, 4, 1) = 45;
        t.chosenScenes[0] = 1;
        const int before = rig.stack().count();
        rig.sent();
        {
            // The step lasts as long as this object: changes made inside the braces are gathered
            // and recorded when it goes out of scope. The third argument is true just for the file
            // load, which reaches beyond the current camera.
            HistoryStep step(&rig.history, operation, operation == "file");
            if (operation == "recall") {
                t.chosenScenes[0] = 2;
                t.CopyScene(0, 0, 2);
                SendMainSettings(rig.session.link, t, 0);
            } else if (operation == "preset") {
                t.presetWorkingSet(0);
                SendMainSettings(rig.session.link, t, 0);
            } else if (operation == "file") {
                QVERIFY(rig.session.LoadDataFile());
                // Loading fills the stored scenes; the chosen one must still be copied to slot 0,
                // the working set.
                t.CopyScene(0, 0, t.chosenScenes[0]);
                rig.service.announceAll(Origin::File);
            } else {
                rig.service.set(Scene::RedGain, 12, Origin::CameraAnswer);
                rig.service.set(Scene::MasterBlack, 1, Origin::CameraAnswer);
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(rig.stack().count(), before + 1);
        QCOMPARE(rig.stack().undoText(), operation);
        // The value differs by operation, for example 20 after the recall and 12 after taking
        // camera values, so it is noted here for the redo check.
        const qint16 redAfter = rig.work(Scene::RedGain);
        rig.sent();
        rig.history.group().undo();
        QCOMPARE(rig.work(Scene::RedGain), 7);
        QCOMPARE(rig.work(Scene::MasterBlack), -3);
        QCOMPARE(t.chosenScenes[0], 1);
        // One expected list serves the four operations, since each changed both entries: FDh is -3
        // and 07h is 7. An undo that sent the whole set again would give more frames.
        QCOMPARE(rig.sent(), (QStringList{"30/2B FD 00", "30/18 07 00"}));
        if (operation == "file")
            QCOMPARE(t.at(Scene::RedGain, 4, 1), 45);  // the file's changes are all undone
        rig.history.group().redo();
        QCOMPARE(rig.work(Scene::RedGain), redAfter);
        QCOMPARE(rig.stack().count(), before + 1);
    }

    void multiCamera_eachCameraHasItsHistory() {
        Rig rig(QStringLiteral("PDM"), 2);
        rig.adjust(Scene::RedGain, 5);
        rig.choose(3);
        rig.adjust(Scene::BlueGain, 6);
        QCOMPARE(rig.history.group().activeStack(), &rig.history.stack(3));
        QCOMPARE(rig.history.stack(2).count(), 1);
        QCOMPARE(rig.history.stack(3).count(), 1);
        rig.sent();
        rig.history.group().undo();
        QCOMPARE(rig.session.table.work(Scene::BlueGain, 3), 0);
        QCOMPARE(rig.session.table.work(Scene::RedGain, 2), 5);
        // Camera 2 still holds a step, but the group offers just the active camera's stack, so
        // nothing can be undone until camera 2 is chosen.
        QVERIFY(!rig.history.group().canUndo());
        rig.choose(2);
        QVERIFY(rig.history.group().canUndo());
        rig.history.group().undo();
        QCOMPARE(rig.session.table.work(Scene::RedGain, 2), 0);
        const QList<QueuedFrame> frames = rig.session.link.queue().frames();
        QCOMPARE(frames.size(), 2);
        QVERIFY(
            frames.at(0).bytes.startsWith("\x01"
                                          "C03"));
        // The literal is split because a hex escape takes in every hex digit that follows:
        // "\x01C02" would be read as one number.
        QVERIFY(
            frames.at(1).bytes.startsWith("\x01"
                                          "C02"));
    }

    void blockRead_clearsThatCamerasHistory_andTheHistoryIsLimited() {
        Rig rig(QStringLiteral("PDM"), 2);
        // Neighbouring values differ even at the wrap from 99 to 0, and the first is not the
        // default 0, so each pass is a real change. The 20 beyond the limit must push the oldest
        // steps out.
        for (int i = 1; i <= ParameterHistory::kStepLimit + 20; ++i)
            rig.adjust(Scene::RedGain, i % 100);
        QCOMPARE(rig.stack().count(), ParameterHistory::kStepLimit);
        rig.choose(3);
        rig.adjust(Scene::RedGain, 1);
        // The history is cleared when the read is started; no answer from a camera has come by the
        // next line.
        QVERIFY(rig.session.readCamera());
        QCOMPARE(rig.history.stack(3).count(), 0);
        QCOMPARE(rig.history.stack(2).count(), ParameterHistory::kStepLimit);
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "test_history.moc"
