// Tally and the on-air guard over the control API: the tally in get, the tally push and the
// OSC question; "force" over WebSocket and a second argument 1 over OSC; and the panel's
// backend answering on_air for a guarded request on the camera on air, all or nothing, and for
// a fade whose start would put bars on it, and for a copy of a look sent at once to it.
#include <QtTest>

#include "api/OscCodec.h"
#include "api/OscServer.h"
#include "api/PanelBackend.h"
#include "api/RequestHandler.h"
#include "app/Session.h"
#include "support/FakeControlBackend.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"
#include "support/TallyPackets.h"

using namespace orvex;
using namespace orvex::api;

namespace {

// Parses the text and runs it for a client with Control access. The client state is new in each
// call, so a subscription made in one call does not carry over to the next. The text must be a
// valid request: std::get throws if the parser returned an error instead.
QJsonObject ask(RequestHandler& handler, const QByteArray& json) {
    const auto parsed = ParseRequest(json);
    ClientState client{AccessLevel::Control, false, {}};
    return handler.execute(std::get<Request>(parsed), client);
}

// The first answer to an OSC message from the loopback, as "path types values".
QString oscAnswer(OscServer& server, const QByteArray& path, const QVariantList& args) {
    // Goes straight into the server's handler, with no socket; the address and port only stand for
    // the sender.
    const auto answers =
        server.handle(EncodeOscMessage(path, args), QHostAddress(QHostAddress::LocalHost), 9000);
    // No answer at all is how an accepted command looks here, so callers compare with an empty
    // string for success.
    if (answers.isEmpty())
        return QString();
    const auto decoded = DecodeOscPacket(answers.first().bytes);
    // A reply that cannot be decoded becomes "?", which keeps it apart from no reply.
    if (!decoded || decoded->isEmpty())
        return QStringLiteral("?");
    // Path and values are joined by single spaces, as in "/orvex/2/tally programme". Callers cut
    // an error with section(' ', 0, 1) to keep the path and the code and drop the wording.
    QStringList words{QString::fromUtf8(decoded->first().path)};
    for (const QVariant& a : decoded->first().args)
        words << a.toString();
    return words.join(QLatin1Char(' '));
}

// The multi-camera unit with camera 2 chosen, the guard asking.
struct LiveRig {
    // dir must come before s, which takes its path, and so must boxes, which s owns from then on.
    // The port needs no pointer of its own, because the tests read the frames from the link's
    // queue.
    QTemporaryDir dir;
    test::ScriptedPrompter* boxes = new test::ScriptedPrompter;
    Session s{std::make_unique<test::FakeSerialPort>(), std::unique_ptr<Prompter>(boxes),
              dir.path()};
    LiveRig() {
        s.settings.mode = ControlMode::MultiCamera;
        s.table.InitDefaults();
        s.table.chosenCamera = 2;
        s.applyCurrentCameraRule();
        // The guard mode is left at the default of Preferences, and the tests rely on that default
        // holding remote requests.
        Preferences prefs;
        prefs.tally.enabled = true;
        prefs.tally.port = 0;
        s.setPreferences(prefs);
    }
    // Delivers one display with the red right lamp, as if it had come from the loopback. Only the
    // index given is named in the packet.
    void onAir(int index) {
        s.tally.takeDatagram(test::Umd5Packet(0, {{index, test::kRightRed}}),
                             QHostAddress(QHostAddress::LocalHost));
    }
};

}  // namespace

// The first two tests use a fake backend and look at what the WebSocket and OSC doors pass on. The
// rest put the real PanelBackend on a Session, so that the guard itself decides, and then check
// the answer, the table and the link's queue.
class TestTallyApi : public QObject {
    Q_OBJECT
private slots:
    void webSocket_tallyInGetAndSubscribe_forceCarried();
    void osc_tallyQuestion_andTheForceArgument();
    void panelBackend_onAirUnlessForced();
    void fades_onAirUnlessForced_data();
    void fades_onAirUnlessForced();
    void cameraCopy_atOnceHeldOnTheLiveTarget_data();
    void cameraCopy_atOnceHeldOnTheLiveTarget();
};

void TestTallyApi::webSocket_tallyInGetAndSubscribe_forceCarried() {
    test::FakeControlBackend backend;
    RequestHandler handler(backend);
    QJsonObject r = ask(handler, R"({"id": 1, "op": "get", "camera": 2})");
    // With no tallies in the backend the key is left out altogether, both in the answer and in the
    // event.
    QVERIFY2(!r.value("result").toObject().contains("tally"), "no tally while none is set up");
    QVERIFY(!handler.tallyEvent().contains("cameras"));

    backend.tallies = {{1, Tally::Off}, {2, Tally::Programme}, {3, Tally::Preview}};
    // An empty list of names asks for no parameter values, yet the tally still comes with the
    // answer.
    r = ask(handler, R"({"id": 2, "op": "get", "camera": 2, "names": []})");
    QCOMPARE(r.value("result").toObject().value("tally").toString(), QStringLiteral("programme"));
    // Index 0 gets an entry like the others; in the event the indices become the string keys "0"
    // to "3".
    backend.tallies[0] = Tally::NoTally;
    const QJsonObject pushed = handler.tallyEvent();
    QCOMPARE(pushed.value("event").toString(), QStringLiteral("tally"));
    QCOMPARE(pushed.value("cameras").toObject(),
             (QJsonObject{{"0", "no_tally"}, {"1", "off"}, {"2", "programme"}, {"3", "preview"}}));
    // The answer to subscribe has the same map as the push, so a client knows the present state
    // without waiting for a change.
    r = ask(handler, R"({"id": 3, "op": "subscribe"})");
    QCOMPARE(r.value("result").toObject().value("tally").toObject(),
             pushed.value("cameras").toObject());

    // Three runs that differ only in force: true, the number 1 and absent. The number is not an
    // error, so the request still runs, but unforced.
    ask(handler, R"({"id": 4, "op": "auto.black", "camera": 2, "force": true})");
    ask(handler, R"({"id": 5, "op": "auto.black", "camera": 2, "force": 1})");
    ask(handler, R"({"id": 6, "op": "auto.black", "camera": 2})");
    QCOMPARE(backend.runs.size(), 3);
    QVERIFY(backend.runs[0].force);
    QVERIFY2(!backend.runs[1].force, "only true forces");
    QVERIFY(!backend.runs[2].force);
    ask(handler, R"({"id": 7, "op": "set", "values": {"shutter.mode": "aes"}, "force": true})");
    QVERIFY(backend.lastSetForced);
    // The second set shows that force belongs to one request and does not stick to the handler.
    ask(handler, R"({"id": 8, "op": "set", "values": {"shutter.mode": "off"}})");
    QVERIFY(!backend.lastSetForced);
}

void TestTallyApi::osc_tallyQuestion_andTheForceArgument() {
    test::FakeControlBackend backend;
    OscServer server(backend, OscOptions{});
    // Without tallies the question is answered by an error, where WebSocket just leaves the key
    // out.
    QCOMPARE(oscAnswer(server, "/orvex/2/tally", {}).section(' ', 0, 1),
             QStringLiteral("/orvex/error not_available"));
    backend.tallies[2] = Tally::Programme;
    QCOMPARE(oscAnswer(server, "/orvex/2/tally", {}), QStringLiteral("/orvex/2/tally programme"));
    // The tally path is a question and takes no argument; a value sent with it is refused, not
    // ignored.
    QCOMPARE(oscAnswer(server, "/orvex/2/tally", {1}).section(' ', 0, 1),
             QStringLiteral("/orvex/error malformed"));

    // The first argument triggers the action and the second is the force: 1 forces, absent does
    // not, and 2 is malformed.
    QCOMPARE(oscAnswer(server, "/orvex/2/auto/black", {1, 1}), QString());
    QCOMPARE(oscAnswer(server, "/orvex/2/auto/black", {1}), QString());
    QCOMPARE(oscAnswer(server, "/orvex/2/auto/black", {1, 2}).section(' ', 0, 1),
             QStringLiteral("/orvex/error malformed"));
    // Two and not three: the malformed message must not have reached the backend.
    QCOMPARE(backend.runs.size(), 2);
    QVERIFY(backend.runs[0].force);
    QVERIFY(!backend.runs[1].force);
    // The second argument may also be an OSC boolean, and it counts for parameters as it does for
    // actions.
    QCOMPARE(oscAnswer(server, "/orvex/2/shutter/mode", {1, true}), QString());
    QVERIFY(backend.lastSetForced);
    QCOMPARE(oscAnswer(server, "/orvex/2/shutter/mode", {1}), QString());
    QVERIFY(!backend.lastSetForced);
}

void TestTallyApi::panelBackend_onAirUnlessForced() {
    LiveRig rig;
    Session& s = rig.s;
    test::ScriptedPrompter* boxes = rig.boxes;
    PanelBackend backend(s);
    // The spy must be listening before the packet arrives, or the push could be missed. The check
    // below waits with QTRY_COMPARE, which runs the event loop until one push is counted.
    QSignalSpy tallyPushes(&backend, &ControlBackend::tallyChanged);
    rig.onAir(2);
    QCOMPARE(backend.tally(2), Tally::Programme);
    QCOMPARE(backend.tally(1), Tally::Off);
    QTRY_COMPARE(tallyPushes.size(), 1);

    // The fields are the operation, the camera and a number, here 0; the force is left out and so
    // stays off.
    for (const Operation op : {Operation::AutoBlack, Operation::BlockWrite, Operation::FileLoad,
                               Operation::SceneClear, Operation::ScenePreset}) {
        const Outcome o = backend.run({op, 2, 0});
        QVERIFY2(o && o->code == ErrorCode::OnAir, qPrintable(OperationName(op)));
    }
    const Outcome recall = backend.run({Operation::SceneRecall, 2, 3});
    QVERIFY(recall && recall->code == ErrorCode::OnAir);
    // A recall names its scene in the refusal, so the number 3 has to come through from the
    // request.
    QVERIFY2(recall->message.contains(QLatin1String("scene 3")), qPrintable(recall->message));
    // After six refusals nothing may wait for the line, and no box may have opened on the panel.
    QCOMPARE(s.link.queueLength(), 0);
    QVERIFY(boxes->boxes.isEmpty());

    // All or nothing: the paint in the same set is not applied either.
    const auto failed = backend.set(2, {{"output.signal", 1}, {"paint.red_gain", 30}});
    // The answer maps each failed name to its error, so an empty one means that the whole set was
    // applied.
    QCOMPARE(failed.value("output.signal").code, ErrorCode::OnAir);
    // The gain still has its default of 0 although 30 alone would be allowed, as the next line
    // shows.
    QCOMPARE(s.table.work(Scene::RedGain, 2), qint16(0));
    QVERIFY(backend.set(2, {{"paint.red_gain", 30}}).isEmpty());  // painting is free

    // The fourth field is the force. The same operation was refused in the loop above, so only the
    // force can have let it through.
    QVERIFY(!backend.run({Operation::AutoBlack, 2, 0, true}));
    QCOMPARE(test::FrameTexts(s.link.queue()).last(), QStringLiteral("40/20"));
    QVERIFY(backend.set(2, {{"output.signal", 1}}, true).isEmpty());
    QCOMPARE(s.table.work(Scene::BarSw, 2), qint16(1));
    // Another camera is not on air: nothing is held there.
    QVERIFY(!backend.run({Operation::CameraSelect, 1, 0}));
    QVERIFY(!backend.run({Operation::AutoBlack, 1, 0}));
}

// Both doors get the same three cases, six rows in all, so that they cannot drift apart in what
// they refuse.
void TestTallyApi::fades_onAirUnlessForced_data() {
    QTest::addColumn<QString>("door");
    QTest::addColumn<bool>("bars");  // scene 3 has BAR; else it differs in the paint only
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("fades");
    for (const char* door : {"websocket", "osc"}) {
        const QByteArray d(door);
        QTest::newRow(d + ", bars") << QString(d) << true << false << false;
        QTest::newRow(d + ", bars, forced") << QString(d) << true << true << true;
        QTest::newRow(d + ", paint only") << QString(d) << false << false << true;
    }
}

// A fade's switches change at its start: a fade to a scene with BAR on the camera on air is
// refused as setting BAR would be, unless forced; a fade of the paint is never refused.
void TestTallyApi::fades_onAirUnlessForced() {
    QFETCH(QString, door);
    QFETCH(bool, bars);
    QFETCH(bool, force);
    QFETCH(bool, fades);
    LiveRig rig;
    rig.onAir(2);
    // Scene 3 starts as a copy of the working set, so the red gain and, in some rows, BAR are the
    // only differences the fade can find.
    rig.s.table.CopyScene(2, 3, 0);
    rig.s.table.at(Scene::RedGain, 2, 3) = 40;
    rig.s.table.at(Scene::BarSw, 2, 3) = bars ? 1 : 0;
    PanelBackend backend(rig.s);
    QString error;
    if (door == "websocket") {
        RequestHandler handler(backend);
        const QJsonObject r =
            ask(handler, force ? R"({"id": 1, "op": "scene.recall", "camera": 2, "scene": 3,
                                     "fade": 1.5, "force": true})"
                               : R"({"id": 1, "op": "scene.recall", "camera": 2, "scene": 3,
                                     "fade": 1.5})");
        const QJsonObject e = r.value("error").toObject();
        // Brings the error into the form "code message" that OSC gives too. Without an error both
        // parts are empty and one space is left, which the check below trims away.
        error = e.value("code").toString() + ' ' + e.value("message").toString();
        // toInt gives 0 for a missing value, so this also proves that the answer has a fade in it.
        if (fades)
            QVERIFY(r.value("result").toObject().value("fade").toInt() > 0);
    } else {
        OscServer server(backend, OscOptions{});
        // The first argument is the fade time as a float and the second the force, as with the
        // other OSC commands.
        error = oscAnswer(server, "/orvex/2/scene/recall/3",
                          force ? QVariantList{1.5f, 1} : QVariantList{1.5f});
        // Leaves "on_air" and the message, as on the WebSocket side; an empty answer stays empty.
        error = error.section(' ', 1);  // after /orvex/error
    }
    QCOMPARE(rig.s.fades.running(), fades);
    if (fades) {
        QCOMPARE(error.trimmed(), QString());
    } else {
        QVERIFY2(error.startsWith(QLatin1String("on_air ")) &&
                     error.contains(QLatin1String("fade to scene 3, which would at once put "
                                                  "colour bars on its output (BAR)")),
                 qPrintable(error));
        // The refusal must come before the start of the fade, when BAR would have changed in the
        // working set.
        QCOMPARE(rig.s.table.work(Scene::BarSw, 2), qint16(0));
        QCOMPARE(rig.s.link.queueLength(), 0);
    }
    QVERIFY(rig.boxes->boxes.isEmpty());
}

// Each value of more is pasted into the JSON object of the request, so it has to begin with a key
// and must not end with a comma. The target may be a list or, as in the last row, a single number.
void TestTallyApi::cameraCopy_atOnceHeldOnTheLiveTarget_data() {
    QTest::addColumn<QByteArray>("more");  // what the request adds to from 1, the paint
    QTest::addColumn<bool>("held");        // camera 2 (on air) held
    QTest::newRow("at once to the live camera and another")
        << QByteArray(R"("to": [2, 3])") << true;
    QTest::newRow("at once, forced") << QByteArray(R"("to": [2, 3], "force": true)") << false;
    QTest::newRow("a fade of the paint") << QByteArray(R"("to": [2, 3], "fade": 1)") << false;
    QTest::newRow("at once to a camera off air") << QByteArray(R"("to": 3)") << false;
}

// Sent at once, a copy jumps each target's picture as a recall does: on the camera on air it is
// refused on_air unless forced, per target; the others get theirs, and a fade of the paint passes.
void TestTallyApi::cameraCopy_atOnceHeldOnTheLiveTarget() {
    QFETCH(QByteArray, more);
    QFETCH(bool, held);
    LiveRig rig;
    rig.onAir(2);
    // Only this gain differs between the cameras: 12 on the source and 0 on the targets. That is
    // why paint.red_gain is the one name expected in "sent".
    rig.s.table.work(Scene::RedGain, 1) = 12;
    PanelBackend backend(rig.s);
    RequestHandler handler(backend);
    const QJsonObject r = ask(handler, R"({"id": 1, "op": "camera.copy", "from": 1,
                                           "groups": ["paint"], "confirm": true, )" +
                                           more + "}");
    const QJsonObject cameras = r.value("result").toObject().value("cameras").toObject();
    // An error answer has no cameras, so the whole answer is printed to show why.
    QVERIFY2(!cameras.isEmpty(), QJsonDocument(r).toJson().constData());
    const QJsonObject live = cameras.value("2").toObject();
    const QJsonObject other = cameras.value("3").toObject();
    // Camera 3 is a target in each row and off air, so it gets the look even when camera 2 beside
    // it is refused.
    QCOMPARE(other.value("sent").toArray(), QJsonArray{"paint.red_gain"});
    QVERIFY(!other.contains("held"));
    // The last row copies to camera 3 only, so there is no entry for camera 2 to check.
    if (cameras.contains("2")) {
        QCOMPARE(live.value("held").toBool(), held);
        QCOMPARE(live.value("sent").toArray(), held ? QJsonArray() : QJsonArray{"paint.red_gain"});
        // If nothing was refused, each missing step gives an empty object and the code ends as an
        // empty string, which equals the QString() expected.
        const QJsonObject why = live.value("refused").toObject().value("paint.red_gain").toObject();
        QCOMPARE(why.value("code").toString(), held ? QStringLiteral("on_air") : QString());
        if (held)
            QVERIFY2(why.value("message").toString().contains(
                         QLatin1String("camera 2 is on air: jump to the look of camera 1 is held")),
                     qPrintable(why.value("message").toString()));
    }
    // For a fade one running fade per target is counted, and the table is left unchecked, since
    // its values are still on the move.
    if (more.contains("fade")) {
        QCOMPARE(rig.s.fades.fades().size(), 2);
    } else {
        // Held, camera 2 keeps its 0; forced, it has the 12 of camera 1 at once. Camera 3 must
        // have 12 in both cases.
        if (cameras.contains("2"))
            QCOMPARE(rig.s.table.work(Scene::RedGain, 2), qint16(held ? 0 : 12));
        QCOMPARE(rig.s.table.work(Scene::RedGain, 3), qint16(12));
    }
    QVERIFY(rig.boxes->boxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestTallyApi)
#include "test_tally_api.moc"
