#include <QtTest>

#include "app/CameraMatch.h"
#include "app/FadeEngine.h"
#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "link/Frames.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/OneWay.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// A session on a fake port with a camera that acknowledges every frame after a set time on the
// wire, the fade engine on a clock the test turns, and the operator's undo history.
struct Rig {
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    Session s{std::unique_ptr<SerialPort>(port), std::make_unique<test::ScriptedPrompter>(),
              dir.path()};
    ParameterHistory history{s};
    qint64 clock = 0;
    int exchangeMs = 10;  // a frame and its ACK on the wire
    int mostWaiting = 0;  // the longest the queue grew while a fade ran

    explicit Rig(const QString& mode = QStringLiteral("SVW"), int camNo = 0) {
        s.settings.mode = *ControlModeNamed(mode);
        s.table.InitDefaults();
        for (int c = 1; c < kCameras; ++c)
            s.table.cameraIds[c] = QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
        s.table.chosenCamera = static_cast<qint16>(camNo);
        s.applyCurrentCameraRule();
        history.followCamera();
        s.fades.setClock([this] { return clock; });
        s.fades.setAutomatic(false);
        s.OpenPort();
        s.link.ackWaitTick();  // the waits start at 0 and reach -1 on their first ticks
        s.link.answerWaitTick();
    }

    // The line for ms of the clock: the engine looks, the head frame goes and is acknowledged
    // after exchangeMs; an idle line lets a millisecond pass.
    void run(int ms) {
        const qint64 end = clock + ms;
        while (clock < end)
            turn();
    }
    // The engine looks again at every step of the link, as the session's signals have it do.
    void look() {
        s.fades.advance();
        if (s.fades.running())
            mostWaiting = std::max(mostWaiting, s.link.queueLength());
    }
    void turn() {
        look();
        if (s.link.queueLength() == 0 || !s.link.online()) {
            ++clock;
            return;
        }
        if (s.link.readyToSend())
            s.link.sendHead();
        clock += exchangeMs / 2;
        look();
        clock += exchangeMs - exchangeMs / 2;
        port->feed(QByteArray(1, ACK));
        s.link.receive();
    }
    // Until every fade ended and the queue is empty.
    void finish() {
        for (int guard = 0; (s.fades.running() || s.link.queueLength() > 0) && guard < 100000;
             ++guard)
            turn();
    }
    qint16& work(Scene e, int cam = -1) { return s.table.work(e, cam < 0 ? s.currentCamera : cam); }
    QStringList sent() const { return test::FrameTexts(port->frames()); }
};

// The DATA1 of every frame to a value register, as the camera took them; a signed byte.
QList<int> valuesAt(const QList<QByteArray>& frames, const QString& reg,
                    const QByteArray& id = QByteArray()) {
    QList<int> out;
    for (const QByteArray& f : frames) {
        if (!id.isEmpty() && f.mid(1, 3) != id)
            continue;
        const QStringList words = test::FrameText(f).split(QLatin1Char(' '));
        if (words.size() == 3 && words.at(0) == reg)
            out << static_cast<qint8>(words.at(1).toUInt(nullptr, 16));
    }
    return out;
}

// Scene 2 of camera cam: far from the defaults in every bar, two switches changed.
void fillScene2(Session& s, int cam) {
    s.table.CopyScene(cam, 2, 0);
    s.table.at(Scene::RedGain, cam, 2) = 60;
    s.table.at(Scene::BlueGain, cam, 2) = -40;
    s.table.at(Scene::RedBlack, cam, 2) = 20;
    s.table.at(Scene::BlueBlack, cam, 2) = -20;
    s.table.at(Scene::MasterBlack, cam, 2) = 10;
    s.table.at(Scene::IrisLevel, cam, 2) = -50;
    s.table.at(Scene::DtlSw, cam, 2) = 3;
    s.table.at(Scene::ColorTemp, cam, 2) = 1;
}

const QStringList kBars = {"30/18", "30/1A", "30/21", "30/23", "30/2B", "30/39"};

}  // namespace

class FadeTest : public QObject {
    Q_OBJECT
private slots:
    // The wire sets the pace: a faster line takes more and smaller steps, a slower one fewer
    // and larger; either way each bar moves one way only, the switches go first in the order
    // a recall sends them, and the scene is reached exactly.
    void sceneFade_followsTheWire_data() {
        QTest::addColumn<int>("exchangeMs");
        QTest::newRow("9600 baud") << 10;
        QTest::newRow("2400 baud") << 40;
    }
    void sceneFade_followsTheWire() {
        QFETCH(int, exchangeMs);
        Rig rig;
        rig.exchangeMs = exchangeMs;
        fillScene2(rig.s, 0);
        QVERIFY(FadeToScene(rig.s, 2, 1000, Origin::Operator) != 0);
        QCOMPARE(rig.s.table.chosenScenes[0], 2);
        QVERIFY(rig.s.parameters.editMark());  // the working set is on its way
        rig.finish();

        const QList<QByteArray> frames = rig.port->frames();
        const QStringList texts = test::FrameTexts(frames);
        QCOMPARE(texts.mid(0, 2), (QStringList{"20/00 01 FE", "20/07 0C F3"}));
        int steps = 0;
        for (const QString& reg : kBars) {
            const QList<int> v = valuesAt(frames, reg);
            QVERIFY2(test::OneWay(v), qPrintable(reg));
            steps += v.size();
        }
        QCOMPARE(valuesAt(frames, "30/18").last(), 60);
        QCOMPARE(valuesAt(frames, "30/39").last(), -50);
        // Every exchange of the second carried a step, none more than the wire had room for.
        const int room = 1000 / exchangeMs;
        QVERIFY2(steps >= room * 9 / 10 && steps <= room + kBars.size(),
                 qPrintable(QString::number(steps)));
        QCOMPARE(rig.mostWaiting, 2);  // the two switches; a step waits only for the line
        for (int e = 0; e < kSceneEntries; ++e)
            QCOMPARE(rig.work(Scene(e)), rig.s.table.at(Scene(e), 0, 2));
        QVERIFY(!rig.s.parameters.editMark());
    }

    // Gains that keep an order between them move without ever crossing, and the dB settings
    // fade too.
    void sceneFade_gainsKeepTheirOrder() {
        Rig rig;
        rig.work(Scene::HighGain) = 2;
        rig.work(Scene::MaxGain) = 3;
        rig.s.table.CopyScene(0, 3, 0);
        rig.s.table.at(Scene::HighGain, 0, 3) = 16;
        rig.s.table.at(Scene::MaxGain, 0, 3) = 17;
        QVERIFY(FadeToScene(rig.s, 3, 500, Origin::Operator) != 0);
        while (rig.s.fades.running() && rig.clock < 2000) {
            rig.turn();
            QVERIFY(rig.work(Scene::HighGain) < rig.work(Scene::MaxGain));
        }
        QCOMPARE(rig.work(Scene::HighGain), 16);
        QCOMPARE(rig.work(Scene::MaxGain), 17);
    }

    // What ends a fade early, and what it leaves: only the operator's own bar leaves its fade.
    void interruptions_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("othersReachTheScene");
        QTest::newRow("the operator moves one bar") << "drag" << true;
        QTest::newRow("Esc") << "stop" << false;
        QTest::newRow("a scene recalled at once") << "recall" << false;
    }
    void interruptions() {
        QFETCH(QString, what);
        QFETCH(bool, othersReachTheScene);
        Rig rig;
        fillScene2(rig.s, 0);
        rig.s.table.CopyScene(0, 1, 0);
        FadeToScene(rig.s, 2, 1000, Origin::Operator);
        rig.run(400);
        const int blueMid = rig.work(Scene::BlueGain);
        QVERIFY(blueMid < 0 && blueMid > -40);
        if (what == "drag") {
            QVERIFY(!rig.s.parameters.set(Scene::RedGain, -5, Origin::Operator));
        } else if (what == "stop") {
            rig.s.fades.stopAll();
        } else {
            QVERIFY(!RecallScene(rig.s, 1, Origin::Operator));
            rig.s.parameters.announceAll(Origin::Refresh);
        }
        const int sentBefore = rig.port->frames().size();
        rig.run(1000);
        rig.finish();
        QVERIFY(!rig.s.fades.running());
        QCOMPARE(rig.work(Scene::BlueGain), othersReachTheScene ? -40
                                            : what == "stop"    ? blueMid
                                                                : 0);
        if (what == "drag") {
            QCOMPARE(rig.work(Scene::RedGain), -5);
            QCOMPARE(valuesAt(rig.port->frames().mid(sentBefore), "30/18"), QList<int>{-5});
            QVERIFY(rig.s.parameters.editMark());  // the working set is not the scene
        }
        if (what == "stop") {
            QCOMPARE(rig.port->frames().size(), sentBefore);
            QVERIFY(rig.s.parameters.editMark());
            QCOMPARE(rig.s.table.chosenScenes[0], 2);
        }
    }

    // One step in the operator's history, pushed when the fade began: a drag made meanwhile
    // is undone first, then the fade takes every value back; undone while it runs, it stops.
    void undo_takesTheWholeFadeBack() {
        Rig rig;
        fillScene2(rig.s, 0);
        const ParamTable before = rig.s.table;
        FadeToScene(rig.s, 2, 1000, Origin::Operator);
        rig.run(300);
        rig.history.beginGesture();
        rig.s.parameters.set(Scene::MasterGain, 7, Origin::Operator);
        rig.history.endGesture();
        rig.finish();
        QUndoStack& stack = rig.history.stack(0);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.text(0), QStringLiteral("Fade to scene 2"));
        stack.undo();
        stack.undo();
        for (int e = 0; e < kSceneEntries; ++e)
            QCOMPARE(rig.work(Scene(e)), before.work(Scene(e), 0));
        QCOMPARE(rig.s.table.chosenScenes[0], before.chosenScenes[0]);
        stack.redo();
        QCOMPARE(rig.work(Scene::RedGain), 60);

        FadeToScene(rig.s, 1, 2000, Origin::Operator);
        rig.run(500);
        stack.undo();
        QVERIFY(!rig.s.fades.running());
        QCOMPARE(rig.work(Scene::RedGain), 60);
        // A remote client's fade is no step of the operator's.
        const int steps = stack.count();
        FadeToScene(rig.s, 2, 200, Origin::Remote);
        rig.finish();
        QCOMPARE(stack.count(), steps);
    }

    // The camera's history cleared while its fade runs (a read of the camera): the fade ends
    // with no step to complete, and the next fade makes its own.
    void historyClearedMidFade_theEndFindsNoStep() {
        Rig rig;
        fillScene2(rig.s, 0);
        FadeToScene(rig.s, 2, 1000, Origin::Operator);
        rig.run(200);
        rig.history.clear(0);
        rig.history.beginGesture();  // new steps take the freed places
        for (int v = 1; v <= 3; ++v)
            rig.s.parameters.set(Scene::MasterGain, v, Origin::Operator);
        rig.history.endGesture();
        rig.finish();
        QCOMPARE(rig.history.stack(0).count(), 1);
        QCOMPARE(rig.history.stack(0).text(0), QString::fromUtf8("Master gain 0 → 3"));
        FadeToScene(rig.s, 1, 200, Origin::Operator);
        rig.finish();
        QCOMPARE(rig.history.stack(0).count(), 2);
    }

    // A lost line takes no steps; a fade whose time runs out meanwhile queues its end values,
    // which reach the camera when the line is back.
    void lineLost_theEndArrivesWhenItIsBack() {
        Rig rig;
        fillScene2(rig.s, 0);
        FadeToScene(rig.s, 2, 1000, Origin::Operator);
        rig.run(300);
        rig.port->loseDevice();
        rig.run(1200);
        QVERIFY(!rig.s.fades.running());
        QVERIFY(rig.s.link.queueLength() <= kBars.size() + 1);
        QVERIFY(rig.s.tryReopen());
        rig.finish();
        const QList<QByteArray> frames = rig.port->frames();
        for (const QString& reg : kBars)
            QVERIFY2(test::OneWay(valuesAt(frames, reg)), qPrintable(reg));
        QCOMPARE(valuesAt(frames, "30/18").last(), 60);
        QCOMPARE(valuesAt(frames, "30/1A").last(), -40);
    }

    // A slow fade lets the line rest between its steps and waits for the next value's moment.
    void slowFade_sendsEachValueOnce() {
        Rig rig;
        rig.s.table.CopyScene(0, 4, 0);
        rig.s.table.at(Scene::RedGain, 0, 4) = 10;
        FadeToScene(rig.s, 4, 10000, Origin::Operator);
        rig.finish();
        QCOMPARE(valuesAt(rig.port->frames(), "30/18"),
                 (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }

    void match_refusals_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("source");
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<int>("reason");
        QTest::newRow("one camera") << "SVW" << 1 << QList<int>{2} << int(Rejection::NotAvailable);
        QTest::newRow("source beyond 8")
            << "PDM" << 9 << QList<int>{2} << int(Rejection::OutOfRange);
        QTest::newRow("target 0") << "PDM" << 1 << QList<int>{0} << int(Rejection::OutOfRange);
        QTest::newRow("source as target")
            << "PDM" << 1 << QList<int>{2, 1} << int(Rejection::OutOfRange);
        QTest::newRow("no target") << "PDM" << 1 << QList<int>{} << int(Rejection::OutOfRange);
    }
    void match_refusals() {
        QFETCH(QString, mode);
        QFETCH(int, source);
        QFETCH(QList<int>, targets);
        QFETCH(int, reason);
        Rig rig(mode, 1);
        const auto why = CheckMatch(rig.s, source, targets, {MatchGroup::Paint});
        QVERIFY(why);
        QCOMPARE(int(why->reason), reason);
        QVERIFY(MatchCameras(rig.s, source, targets, {MatchGroup::Paint}, 0, Origin::Operator)
                    .isEmpty());
        QVERIFY(rig.port->frames().isEmpty());
    }

    // Camera 1's paint and master copied to cameras 2 and 3: each target sees its own
    // differences first, then receives only those, addressed to it; each has one undo step,
    // and the camera the windows show is left alone.
    void match_sendsOnlyTheDifferences_oneStepPerTarget() {
        Rig rig(QStringLiteral("PDM"), 1);
        rig.work(Scene::RedGain, 1) = 12;
        rig.work(Scene::BlueGain, 1) = -6;
        rig.work(Scene::MasterGain, 1) = 3;
        rig.work(Scene::DtlSw, 1) = 0;  // detail is not copied
        rig.work(Scene::RedGain, 2) = 12;
        rig.work(Scene::BlueGain, 2) = 5;  // an edit not stored into its scene
        rig.work(Scene::BlueGain, 3) = -6;
        const QList<MatchGroup> groups{MatchGroup::Paint, MatchGroup::Master};
        QStringList seen;
        for (const MatchDifference& d : MatchDifferences(rig.s, 1, 2, groups))
            seen << d.label + ": " + d.nowText + " > " + d.copiedText;
        QCOMPARE(seen, (QStringList{"B gain: 5 > -6", "Master gain: 0 > 3"}));
        QCOMPARE(MatchDifferences(rig.s, 1, 3, groups).size(), 2);

        const QList<MatchOutcome> done =
            MatchCameras(rig.s, 1, {2, 3}, groups, 0, Origin::Operator);
        QCOMPARE(done.size(), 2);
        QVERIFY(done.at(0).refused.isEmpty());
        rig.finish();
        QCOMPARE(rig.sent(),
                 (QStringList{"30/1A FA 00", "30/2A 03 00", "30/18 0C 00", "30/2A 03 00"}));
        const QList<QByteArray> frames = rig.port->frames();
        QCOMPARE(frames.at(0).mid(1, 3), QByteArray("C02"));
        QCOMPARE(frames.at(2).mid(1, 3), QByteArray("C03"));
        QCOMPARE(rig.s.confirmed.state(Scene::RedGain, 3).state, Confirmation::Confirmed);
        QCOMPARE(rig.s.confirmed.state(Scene::RedGain, 1).state, Confirmation::Unknown);
        QVERIFY(!rig.s.parameters.editMark());
        QVERIFY(MatchDifferences(rig.s, 1, 2, groups).isEmpty());
        QCOMPARE(rig.history.stack(1).count(), 0);
        QCOMPARE(rig.history.stack(2).count(), 1);
        QCOMPARE(rig.history.stack(3).text(0), QStringLiteral("Match camera 3 to camera 1"));

        // Undo on camera 2 (chosen, its working set is its scene again) sends camera 2 what it
        // had before the copy, and leaves camera 3 alone.
        SelectCamera(rig.s, 2);
        rig.history.followCamera();
        rig.history.group().undo();
        rig.finish();
        QCOMPARE(rig.work(Scene::BlueGain, 2), 5);
        QCOMPARE(valuesAt(rig.port->frames(), "30/1A", "C02").last(), 5);
        // The master gain shows its scene's 0 again, yet the camera holds the copy's 3.
        QCOMPARE(valuesAt(rig.port->frames(), "30/2A", "C02").last(), 0);
        QCOMPARE(rig.work(Scene::BlueGain, 3), -6);
    }

    // As a fade, both targets move together and arrive at the source's values.
    void match_asAFade() {
        Rig rig(QStringLiteral("PDM"), 1);
        rig.work(Scene::RedGain, 1) = 50;
        rig.work(Scene::RedBlack, 1) = -30;
        rig.work(Scene::RedGain, 3) = -50;
        const QList<MatchOutcome> done =
            MatchCameras(rig.s, 1, {2, 3}, {MatchGroup::Paint}, 1000, Origin::Operator);
        QVERIFY(done.at(0).fade != 0 && done.at(1).fade != 0);
        QVERIFY(rig.s.fades.fading(2) && rig.s.fades.fading(3));
        rig.run(500);
        QVERIFY(rig.work(Scene::RedGain, 2) > 15 && rig.work(Scene::RedGain, 2) < 35);
        QVERIFY(rig.work(Scene::RedGain, 3) > -15 && rig.work(Scene::RedGain, 3) < 15);
        rig.finish();
        const QList<QByteArray> frames = rig.port->frames();
        for (const QByteArray& id : {QByteArray("C02"), QByteArray("C03")}) {
            const QList<int> red = valuesAt(frames, "30/18", id);
            QVERIFY(test::OneWay(red));
            QCOMPARE(red.last(), 50);
            QCOMPARE(valuesAt(frames, "30/21", id).last(), -30);
        }
        QVERIFY(frames.size() <= 1000 / rig.exchangeMs + 4);
    }
};

QTEST_GUILESS_MAIN(FadeTest)
#include "test_fades.moc"
