// The on-air guard in the session: which actions it holds on the camera the mixer has on
// programme, in each of its modes, for the operator (asked, or told how to override) and for a
// remote client (on_air unless forced); painting, a fade that moves numbers only and other
// cameras are never held, while a fade is held for a switch its start would set at once.
#include <QtTest>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"
#include "support/TallyPackets.h"

using namespace orvex;

// GuardMode travels through the "mode" column of the data tables, so QVariant has to know the
// type. The macro must stand at global scope, which is why it comes before the unnamed namespace.
Q_DECLARE_METATYPE(orvex::GuardMode)
Q_DECLARE_METATYPE(orvex::Origin)

namespace {

// The multi-camera unit with camera 2 chosen, tally heard, the guard in the mode given.
struct Rig {
    // The members are built in this order: s takes its scratch path from dir and ownership of the
    // port and the boxes. The raw pointers only let a test reach the fakes afterwards and must not
    // be deleted.
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* boxes = new test::ScriptedPrompter;
    Session s{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(boxes), dir.path()};
    bool shift = false;
    QStringList held;

    // The defaults give the usual case, tally enabled in the PDM mode. With SVW the current camera
    // answers to index 0 instead, although chosenCamera is set to 2 there too.
    explicit Rig(GuardMode mode, bool tally = true,
                 const QString& ctlMode = QStringLiteral("PDM")) {
        // The name must be one that ControlModeNamed knows, since its result is dereferenced
        // unchecked.
        s.settings.mode = *ControlModeNamed(ctlMode);
        s.table.InitDefaults();
        s.table.chosenCamera = 2;
        s.applyCurrentCameraRule();
        Preferences prefs;
        prefs.tally.enabled = tally;
        prefs.tally.port = 0;
        prefs.tally.guard = mode;
        s.setPreferences(prefs);
        // The lambda reads shift each time the guard asks, so a test can set rig.shift after the
        // rig is built and it counts from the next action on.
        s.onAir.setOverrideKey([this] { return shift; });
        // Collects each text the guard reports for the status line; byOperator counts the entries
        // to tell a hold from a question.
        QObject::connect(&s.onAir, &OnAirGuard::held, [this](const QString& t) { held << t; });
        // Writes a data file into the scratch directory, so that the "load" action has something
        // to read. A failing QVERIFY leaves only this constructor: the port then stays closed, and
        // the test function goes on with its failure recorded.
        QVERIFY(s.SaveDataFile());
        s.OpenPort();
    }
    // Hands the packet straight to the tally, without a socket. For index 2 the body is ten bytes,
    // two for version and flags, two for the screen and six for the display (02 00, C1 00, 00 00),
    // behind a length of 0A 00.
    void onAir(int index) {
        s.tally.takeDatagram(test::Umd5Packet(0, {{index, test::kRightRed}}),
                             QHostAddress::LocalHost);
    }
};

// One action of the operator or a remote client on the current camera.
SetResult act(Rig& rig, const QString& what, Origin origin) {
    // An empty result means that the action was done; a Rejection means that it was held. The
    // names are those of the two lists below, and apart from the fades they must match exactly.
    Session& s = rig.s;
    if (what == "bar")
        return s.parameters.set(Scene::BarSw, 1, origin);
    // Same parameter as "bar" with the opposite value. One is guarded and the other free, so the
    // guard has to judge the value and not just the parameter.
    if (what == "cam")
        return s.parameters.set(Scene::BarSw, 0, origin);
    if (what == "camera mode")
        return s.parameters.set(Scene::CamMode, 1, origin);
    if (what == "id on")
        return s.parameters.set(Cam::IdMode, 2, origin);
    if (what == "title on")
        return s.parameters.set(Cam::TitleMode, 1, origin);
    // Value 3 is guarded while value 2, in the next action, is free.
    if (what == "gate adjust")
        return s.parameters.set(Cam::IrisGateMode, 3, origin);
    if (what == "gate on")
        return s.parameters.set(Cam::IrisGateMode, 2, origin);
    if (what == "red gain")
        return s.parameters.set(Scene::RedGain, 40, origin);
    if (what == "master black")
        return s.parameters.set(Scene::MasterBlack, -10, origin);
    if (what == "iris")
        return s.parameters.set(Scene::IrisLevel, 12, origin);
    if (what == "detail")
        return s.parameters.set(Scene::DtlSw, 3, origin);
    if (what == "knee")
        return s.parameters.set(Cam::KneeSw, 1, origin);
    if (what == "auto white")
        return StartAutoSetup(s, AutoSetup::White, origin);
    if (what == "auto black")
        return StartAutoSetup(s, AutoSetup::Black, origin);
    if (what == "auto shading")
        return StartAutoSetup(s, AutoSetup::Shading, origin);
    if (what == "write")
        return WriteAllSettings(s, origin);
    if (what == "recall")
        return RecallScene(s, 3, origin);
    if (what == "clear")
        return ClearScene(s, origin);
    if (what == "preset")
        return PresetScene(s, origin);
    // Fades are told apart by the words in the name, so one name can combine several: "fade to
    // bars, camera mode" sets both switches in scene 3.
    if (what.startsWith("fade")) {
        // Scene 3: the working set with the red gain moved, and what the name says set.
        s.table.CopyScene(s.currentCamera, 3, 0);
        // The red gain moves in each of these fades, so there is a number to fade even when no
        // switch differs.
        s.table.at(Scene::RedGain, s.currentCamera, 3) = 40;
        if (what.contains("bars"))
            s.table.at(Scene::BarSw, s.currentCamera, 3) = 1;
        if (what.contains("camera mode"))
            s.table.at(Scene::CamMode, s.currentCamera, 3) = 1;
        // Must follow the copy above: the working set then has 1 and scene 3 keeps 0. Set before
        // the copy, both would have 1 and the fade would have no switch to change.
        if (what.contains("cam back"))
            s.table.work(Scene::BarSw, s.currentCamera) = 1;  // the scene has CAM
        // FadeToScene answers with a nonzero number for a fade that started and passes a refusal
        // out through held.
        SetResult held;
        if (FadeToScene(s, 3, 1000, origin, &held) != 0)
            return std::nullopt;
        if (held)
            return held;
        // No fade and no refusal either. The reason differs from OnAir on purpose, so that the
        // check in byOperator fails instead of taking this for a hold.
        return Rejection{Rejection::OutOfRange, "no fade"};
    }
    // LoadDataFile tells only success or failure and takes no origin, so the reason is made up
    // here. That is why byOperator does not compare it for "load".
    if (what == "load")
        return s.LoadDataFile() ? SetResult() : Rejection{Rejection::OnAir, "not loaded"};
    // Ends the whole program, so a misspelt name in a data row cannot pass for an action that was
    // held or done.
    qFatal("no action %s", qPrintable(what));
}

// Each name here must be handled by act. It adds five rows to byOperator and, except for "load",
// three to byRemote.
const QStringList kGuarded{"bar",          "camera mode",      "id on",        "title on",
                           "gate adjust",  "auto white",       "auto black",   "auto shading",
                           "write",        "recall",           "clear",        "preset",
                           "load",         "fade to bars",     "fade, camera mode"};
// Several of these are the harmless side of a guarded action: "cam" against "bar", "gate on"
// against "gate adjust", and a fade that takes the bars away against one that puts them on.
const QStringList kFree{"cam",  "gate on", "red gain", "master black",      "iris",
                        "detail", "knee",  "fade of paint", "fade of paint, cam back"};

}  // namespace

// Two table-driven tests run the actions through the modes, for the operator and for a remote
// client. The others look at the wording, at checks made ahead of a set, at what a held action
// leaves behind and at which camera a fade is judged on. Each builds its own Rig, so no state
// passes between them.
class TestOnAir : public QObject {
    Q_OBJECT
private slots:
    void byOperator_data();
    void byOperator();
    void byRemote_data();
    void byRemote();
    void questionAndHeldTexts();
    void remoteCheck_refusesBeforeAnythingIsApplied();
    void heldBar_queuesNothing_andAFadeToBarsToo();
    void fade_judgedOnItsOwnCamera();
};

// Fifteen guarded names with five rows each, nine free names with one and four single cases make
// 88 rows. The last three columns keep the outcomes apart: done, asked in a box, or told in the
// status line.
void TestOnAir::byOperator_data() {
    QTest::addColumn<GuardMode>("mode");
    QTest::addColumn<bool>("tally");
    QTest::addColumn<int>("live");  // the index on programme, -1 none
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("answer");  // to the question
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("told");  // the status line says it was held

    for (const QString& what : kGuarded) {
        const QByteArray w = what.toUtf8();
        QTest::newRow(("ask, OK: " + w).constData()) << GuardMode::Ask << true << 2 << what << false
                                                     << int(Prompter::Ok) << true << true << false;
        QTest::newRow(("ask, Cancel: " + w).constData())
            << GuardMode::Ask << true << 2 << what << false << int(Prompter::Cancel) << false
            << true << false;
        QTest::newRow(("block: " + w).constData())
            << GuardMode::Block << true << 2 << what << false << 0 << false << false << true;
        QTest::newRow(("block, Shift: " + w).constData())
            << GuardMode::Block << true << 2 << what << true << 0 << true << false << false;
        // The action still goes to camera 2 while 3 is on programme, so even the strictest mode
        // lets it through without a word.
        QTest::newRow(("another camera on air: " + w).constData())
            << GuardMode::Block << true << 3 << what << false << 0 << true << false << false;
    }
    for (const QString& what : kFree) {
        const QByteArray w = what.toUtf8();
        QTest::newRow(("never guarded: " + w).constData())
            << GuardMode::Block << true << 2 << what << false << 0 << true << false << false;
    }
    QTest::newRow("guard off") << GuardMode::Off << true << 2 << "bar" << false << 0 << true
                               << false << false;
    // The packet for camera 2 is still delivered in this row; with tally disabled in the
    // preferences it must not hold anything.
    QTest::newRow("tally not set up")
        << GuardMode::Block << false << 2 << "auto black" << false << 0 << true << false << false;
    QTest::newRow("nothing heard yet")
        << GuardMode::Block << true << -1 << "auto black" << false << 0 << true << false << false;
    // Shift overrides only in Block mode. In Ask mode the question still appears, and Cancel still
    // holds the action.
    QTest::newRow("ask, Shift still asks") << GuardMode::Ask << true << 2 << "auto black" << true
                                           << int(Prompter::Cancel) << false << true << false;
}

void TestOnAir::byOperator() {
    QFETCH(GuardMode, mode);
    QFETCH(bool, tally);
    QFETCH(int, live);
    QFETCH(QString, what);
    QFETCH(bool, shift);
    QFETCH(int, answer);
    QFETCH(bool, done);
    QFETCH(bool, asked);
    QFETCH(bool, told);
    Rig rig(mode, tally);
    // For -1 no packet is delivered, so the guard has no camera on air to go by.
    if (live >= 0)
        rig.onAir(live);
    rig.shift = shift;
    // 0 stands for a row in which no question is expected, so nothing is queued for the prompter.
    if (answer)
        rig.boxes->answers << Prompter::Answer(answer);
    // Taken just before the action, so the comparison at the end covers only what the action
    // itself queued.
    const int queuedBefore = rig.s.link.queueLength();
    const SetResult r = act(rig, what, Origin::Operator);
    QCOMPARE(!r, done);
    if (r && what != "load")
        QCOMPARE(r->reason, Rejection::OnAir);
    // Only boxes with these words count as the guard's question; a box that an action opens for
    // another reason does not disturb the count.
    const QStringList questions = rig.boxes->texts().filter(QStringLiteral("ON AIR"));
    QCOMPARE(questions.size(), asked ? 1 : 0);
    QCOMPARE(rig.held.size(), told ? 1 : 0);
    if (!done)
        QCOMPARE(rig.s.link.queueLength(), queuedBefore);
}

// Ask and Block give a remote client the same refusal, as there is nobody at its end to answer a
// box. Fourteen names with three rows each and three single cases make 45.
void TestOnAir::byRemote_data() {
    QTest::addColumn<GuardMode>("mode");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("done");
    for (const QString& what : kGuarded) {
        if (what == "load")
            continue;  // the control API's file.load goes through PanelBackend
        const QByteArray w = what.toUtf8();
        QTest::newRow(("ask: " + w).constData()) << GuardMode::Ask << what << false << false;
        QTest::newRow(("block: " + w).constData()) << GuardMode::Block << what << false << false;
        QTest::newRow(("forced: " + w).constData()) << GuardMode::Block << what << true << true;
    }
    QTest::newRow("off: bar") << GuardMode::Off << "bar" << false << true;
    QTest::newRow("paint is free") << GuardMode::Block << "red gain" << false << true;
    QTest::newRow("a fade of paint is free") << GuardMode::Block << "fade of paint" << false
                                             << true;
}

void TestOnAir::byRemote() {
    QFETCH(GuardMode, mode);
    QFETCH(QString, what);
    QFETCH(bool, force);
    QFETCH(bool, done);
    Rig rig(mode);
    rig.onAir(2);
    // The force lasts as long as this object lives, so it needs a name that outlives the call of
    // act; a temporary would be gone before it. With force false it leaves the refusal in place.
    const OnAirGuard::Forced forced(rig.s.onAir, force);
    const SetResult r = act(rig, what, Origin::Remote);
    QCOMPARE(!r, done);
    if (r) {
        QCOMPARE(r->reason, Rejection::OnAir);
        // The refusal has to tell the client how to override it, in the form the JSON request
        // takes.
        QVERIFY2(r->message.contains(QLatin1String("\"force\": true")), qPrintable(r->message));
    }
    QVERIFY2(rig.boxes->boxes.isEmpty(), "a remote client never opens a box on the panel");
    QVERIFY(rig.held.isEmpty());
}

void TestOnAir::questionAndHeldTexts() {
    {
        Rig rig(GuardMode::Ask);
        rig.onAir(2);
        // One Cancel for each of the three actions below, used up in order. Each action must then
        // return a rejection, which QVERIFY reads as true.
        rig.boxes->answers << Prompter::Cancel << Prompter::Cancel << Prompter::Cancel;
        QVERIFY(act(rig, "bar", Origin::Operator));
        QVERIFY(act(rig, "recall", Origin::Operator));
        QVERIFY(act(rig, "fade to bars, camera mode", Origin::Operator));
        QCOMPARE(rig.boxes->texts(),
                 (QStringList{"Camera 2 is ON AIR: put colour bars on its output (BAR)?",
                              "Camera 2 is ON AIR: jump to scene 3?",
                              "Camera 2 is ON AIR: fade to scene 3, which would at once put colour "
                              "bars on its output (BAR) and switch its camera mode?"}));
        QCOMPARE(rig.boxes->boxes.first().type, Prompter::Question);
    }
    {
        // In this mode the text says "The camera" without a number, and the packet uses index 0.
        Rig rig(GuardMode::Block, true, QStringLiteral("SVW"));
        rig.onAir(0);
        QVERIFY(act(rig, "auto black", Origin::Operator));
        QCOMPARE(rig.held, QStringList{"The camera is ON AIR: did not run AUTO BLACK (it closes "
                                       "the iris). Hold Shift and do it again to override."});
    }
}

void TestOnAir::remoteCheck_refusesBeforeAnythingIsApplied() {
    Rig rig(GuardMode::Ask);
    rig.onAir(2);
    // What a set of several values checks first: the paint would pass, the bars do not.
    QVERIFY(!rig.s.parameters.check(Scene::RedGain, 30, Origin::Remote));
    // Checking sets nothing and opens no box, so in Ask mode a remote client gets its refusal
    // here, while the operator passes and is asked later.
    const SetResult bar = rig.s.parameters.check(Scene::BarSw, 1, Origin::Remote);
    QVERIFY(bar && bar->reason == Rejection::OnAir);
    QVERIFY(!rig.s.parameters.check(Scene::BarSw, 1, Origin::Operator));  // asked when set
    // Declared only now, so that the checks above ran without force.
    const OnAirGuard::Forced forced(rig.s.onAir, true);
    QVERIFY(!rig.s.parameters.check(Scene::BarSw, 1, Origin::Remote));
}

// After a silence the lamps say "no tally", yet the guard still holds the camera last on air;
// what was held left the table and the line alone, a fade to a scene with bars as well.
void TestOnAir::heldBar_queuesNothing_andAFadeToBarsToo() {
    Rig rig(GuardMode::Block);
    Preferences prefs = rig.s.preferences();
    // A short silence keeps the wait below brief. Starting from the rig's own preferences keeps
    // tally enabled and the guard on Block.
    prefs.tally.silenceMs = 50;
    rig.s.setPreferences(prefs);
    rig.onAir(2);
    QTRY_COMPARE(rig.s.tally.lamp(2), TallyLamp::NoTally);
    rig.s.table.at(Scene::BarSw, 2, 3) = 1;
    QVERIFY(act(rig, "bar", Origin::Operator));
    // Scene 0 is the working set, the copy that a bar set by the operator would have changed.
    QCOMPARE(rig.s.table.at(Scene::BarSw, 2, 0), qint16(0));
    QCOMPARE(rig.s.link.queueLength(), 0);
    QVERIFY(act(rig, "fade to bars", Origin::Operator));
    QVERIFY(!rig.s.fades.running());
    QCOMPARE(rig.s.table.at(Scene::BarSw, 2, 0), qint16(0));
    // A fade that had started could have moved the choice to scene 3; the choice must still be
    // scene 1.
    QCOMPARE(rig.s.table.chosenScenes[2], qint16(1));
    QCOMPARE(rig.s.link.queueLength(), 0);
}

// A copy of another camera's look is judged on the camera it changes, not the current one,
// and named so.
void TestOnAir::fade_judgedOnItsOwnCamera() {
    Rig rig(GuardMode::Ask);
    FadePlan plan;
    plan.camera = 3;
    plan.sourceCamera = 1;
    plan.durationMs = 1000;
    plan.targets = {{Scene::RedGain, 40}, {Scene::BarSw, 1}};
    // Camera 2 is the current one and on air, yet the plan changes camera 3, so it passes and no
    // answer needs to be queued yet.
    rig.onAir(2);
    QVERIFY(!rig.s.onAir.permitFade(plan));
    rig.onAir(3);
    rig.boxes->answers << Prompter::Cancel;
    const SetResult held = rig.s.onAir.permitFade(plan);
    QVERIFY(held && held->reason == Rejection::OnAir);
    QCOMPARE(rig.boxes->texts(),
             QStringList{"Camera 3 is ON AIR: match camera 3 to camera 1, which would at once "
                         "put colour bars on its output (BAR)?"});
}

QTEST_GUILESS_MAIN(TestOnAir)
#include "test_onair.moc"
