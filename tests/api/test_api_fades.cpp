// Scene fades and camera copies through the control API of a real session (a scripted port):
// scene.recall with "fade", camera.copy, OSC's float form and the fade pushes.
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include "WsClient.h"
#include "api/ApiHost.h"
#include "api/OscCodec.h"
#include "api/OscServer.h"
#include "api/WebSocketServer.h"
#include "app/Session.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;
using orvex::test::WsClient;

namespace {

// A session whose link is not stepped: frames stay queued, so the test reads what each request
// queued. The API listens on free loopback ports.
struct Rig {
    // Members are built in the order they are declared and destroyed in reverse, so the directory
    // exists before the session is given its path and goes away only after the session has.
    QTemporaryDir dir;
    Session session{std::make_unique<test::FakeSerialPort>(),
                    std::make_unique<test::ScriptedPrompter>(), dir.path()};
    // Made in the constructor's body, once the session has its mode and scenes. As it is declared
    // after the session, it is destroyed before it.
    std::unique_ptr<api::ApiHost> host;
    WsClient ws;

    explicit Rig(const QString& mode = QStringLiteral("SVW"), int camNo = 1) {
        // The result is dereferenced at once, so the mode has to be a name that ControlModeNamed
        // knows.
        session.settings.mode = *ControlModeNamed(mode);
        session.table.InitDefaults();
        session.table.chosenCamera = static_cast<qint16>(camNo);
        session.applyCurrentCameraRule();
        session.table.CopyScene(session.currentCamera, 2, 0);
        // This red gain is what gives a recall of scene 2 a value to move. The fade test relies on
        // no other value differing between the scenes.
        session.table.at(Scene::RedGain, session.currentCamera, 2) = 50;
        host = std::make_unique<api::ApiHost>(session, dir.filePath(QStringLiteral("tokens")));
        Preferences prefs;
        // Port 0 lets the system pick a free port. The one it picked is read back from the host
        // before the client connects.
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        if (!host->apply(prefs).isEmpty() || !ws.open(host->webSocket()->port()))
            qFatal("the API did not start");
    }
    // The text has to be a valid JSON object. QJsonDocument turns bad text into an empty object,
    // so a typing slip here would go out as an empty request, not stop the test.
    QJsonObject ask(const QByteArray& json) {
        return ws.request(QJsonDocument::fromJson(json).object());
    }
    QStringList frames() const { return test::FrameTexts(session.link.queue()); }
    // A reply without an error gives an empty object, so lookups in it yield empty values and the
    // comparison fails without a crash.
    QJsonObject error(const QJsonObject& reply) { return reply.value("error").toObject(); }
};

}  // namespace

// Each test builds its own Rig, so a running fade, a queued frame or a chosen scene cannot carry
// over from one data row to the next.
class TestApiFades : public QObject {
    Q_OBJECT
private slots:
    void sceneRecall_fadeValues_data() {
        // The fade is kept as raw JSON text and spliced into the request. That way a row can also
        // hold a quoted "2", which is a string to the parser and not a number.
        QTest::addColumn<QByteArray>("fade");
        QTest::addColumn<QString>("outcome");  // "fade", "jump" or an error code
        QTest::newRow("half a second") << QByteArray("0.5") << "fade";
        QTest::newRow("the longest") << QByteArray("60") << "fade";
        QTest::newRow("0 is the jump") << QByteArray("0") << "jump";
        QTest::newRow("too short") << QByteArray("0.05") << "out_of_range";
        QTest::newRow("too long") << QByteArray("61") << "out_of_range";
        QTest::newRow("a text") << QByteArray("\"2\"") << "wrong_type";
    }
    void sceneRecall_fadeValues() {
        QFETCH(QByteArray, fade);
        QFETCH(QString, outcome);
        Rig rig;
        const QJsonObject reply =
            rig.ask("{\"op\":\"scene.recall\",\"scene\":2,\"fade\":" + fade + "}");
        if (outcome == "fade") {
            // toInt() gives 0 when the key is missing, so a number above 0 proves that the reply
            // names a fade.
            QVERIFY(reply.value("result").toObject().value("fade").toInt() > 0);
            QVERIFY(rig.session.fades.running());
            // The recalled scene counts as chosen as soon as the fade starts, not when it arrives.
            QCOMPARE(rig.session.table.chosenScenes[rig.session.currentCamera], 2);
            // Only the red gain moves, a step at a time.
            QVERIFY(rig.frames().size() <= 1);
            for (const QString& f : rig.frames())
                QVERIFY(f.startsWith(QStringLiteral("30/18")));
        } else if (outcome == "jump") {
            QVERIFY(reply.contains("result"));
            QVERIFY(!rig.session.fades.running());
            // The jump queues 18 frames at once in this mode, where a fade has at most one red
            // gain frame waiting.
            QCOMPARE(rig.frames().size(), 18);
        } else {
            // A refused fade must not fall back to a jump: scene 1 stays chosen.
            QCOMPARE(WsClient::code(reply), outcome);
            QVERIFY(!rig.session.fades.running());
            QCOMPARE(rig.session.table.chosenScenes[rig.session.currentCamera], 1);
        }
    }

    // Subscribers see the fade start, go on, and how it ended.
    void fadePushes_followTheFade() {
        Rig rig;
        QVERIFY(rig.ask("{\"op\":\"subscribe\",\"events\":[\"fade\"]}").contains("result"));
        // The number in the reply is kept so that the pushes can be matched to this very fade.
        const int fade = rig.ask("{\"op\":\"scene.recall\",\"scene\":2,\"fade\":1}")
                             .value("result")
                             .toObject()
                             .value("fade")
                             .toInt();
        QJsonObject push = rig.ws.nextEvent("fade");
        QCOMPARE(push.value("fade").toInt(), fade);
        QCOMPARE(push.value("scene").toInt(), 2);
        QCOMPARE(push.value("state").toString(), QStringLiteral("running"));
        QCOMPARE(push.value("progress").toInt(), 0);
        // The lambda writes each event into push, so when the wait ends push holds the first event
        // that reached 20.
        QVERIFY(QTest::qWaitFor([&] {
            push = rig.ws.nextEvent("fade");
            return push.value("progress").toInt() >= 20;
        }));
        rig.session.fades.stopAll();  // Esc in the window
        // Pushes sent before the stop may still be waiting in the client. They say "running" and
        // are read past until another state turns up.
        QVERIFY(QTest::qWaitFor([&] {
            push = rig.ws.nextEvent("fade");
            return push.value("state").toString() != QStringLiteral("running");
        }));
        QCOMPARE(push.value("state").toString(), QStringLiteral("stopped"));
        // The last push reports how far the fade had come, not a progress set back to 0.
        QVERIFY(push.value("progress").toInt() >= 20);
    }

    // A float to a scene's address fades over that many seconds; 0, a button's release, does
    // nothing; an integer 1 is the jump.
    void osc_floatFades() {
        Rig rig;
        QUdpSocket peer;
        peer.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // The type of the QVariant picks the OSC type tag: a float asks for a fade, an int for the
        // jump.
        const auto send = [&](const QVariant& arg) {
            peer.writeDatagram(api::EncodeOscMessage("/orvex/0/scene/recall/2", {arg}),
                               QHostAddress(QHostAddress::LocalHost), rig.host->osc()->port());
        };
        send(QVariant(0.0f));
        send(QVariant(1.5f));
        QVERIFY(QTest::qWaitFor([&] { return rig.session.fades.running(); }));
        QCOMPARE(rig.session.table.chosenScenes[0], 2);
        rig.session.fades.stopAll();
        // A frame left over from the stopped fade would make the count 19, and the wait below
        // looks for exactly 18.
        rig.session.link.clearQueue();
        send(QVariant(1));
        QVERIFY(QTest::qWaitFor([&] { return rig.frames().size() == 18; }));
        QVERIFY(!rig.session.fades.running());
        QVERIFY(!peer.hasPendingDatagrams());  // no error came back
    }

    void cameraCopy_refusals_data() {
        QTest::addColumn<QString>("mode");
        // The body is spliced in behind "confirm":true, so no row can be refused merely for lack
        // of a confirmation.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("one camera")
            << "SVW" << QByteArray("\"from\":1,\"to\":2") << "not_available";
        QTest::newRow("no source") << "PDM" << QByteArray("\"to\":2") << "malformed";
        QTest::newRow("the source as target")
            << "PDM" << QByteArray("\"from\":1,\"to\":[2,1]") << "out_of_range";
        QTest::newRow("camera 9") << "PDM" << QByteArray("\"from\":1,\"to\":9") << "out_of_range";
        QTest::newRow("no such group")
            << "PDM" << QByteArray("\"from\":1,\"to\":2,\"groups\":[\"colour\"]") << "out_of_range";
        QTest::newRow("fade too long")
            << "PDM" << QByteArray("\"from\":1,\"to\":2,\"fade\":100") << "out_of_range";
    }
    void cameraCopy_refusals() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        Rig rig(mode);
        const QJsonObject reply = rig.ask("{\"op\":\"camera.copy\",\"confirm\":true," + body + "}");
        QCOMPARE(WsClient::code(reply), code);
        // A request with one bad target is refused as a whole: for "to":[2,1] camera 2 gets
        // nothing either.
        QVERIFY(rig.frames().isEmpty());
    }

    // Unconfirmed, the reply lists every target's differences and nothing is sent; confirmed,
    // only those go, each to its own camera, and a fade's number comes back.
    void cameraCopy_differencesFirst_thenOnlyThose() {
        Rig rig(QStringLiteral("PDM"), 1);
        for (int c = 1; c <= 3; ++c)
            rig.session.table.cameraIds[c] = QStringLiteral("C%1").arg(c);
        // Camera 1 is the source. Camera 3 already has its red gain of 12, so it differs in the
        // gain switch alone, while camera 2 differs in both values.
        rig.session.table.work(Scene::RedGain, 1) = 12;
        rig.session.table.work(Scene::GainSw, 1) = 2;
        rig.session.table.work(Scene::RedGain, 3) = 12;
        // The closing brace is left off so that the same request can be sent bare first and then
        // with the confirmation added.
        const QByteArray copy =
            "{\"op\":\"camera.copy\",\"from\":1,\"to\":[2,3],\"groups\":[\"paint\",\"gain\"]";
        const QJsonObject unconfirmed = rig.ask(copy + "}");
        QCOMPARE(WsClient::code(unconfirmed), QStringLiteral("not_confirmed"));
        const QJsonObject cameras = rig.error(unconfirmed).value("cameras").toObject();
        QCOMPARE(cameras.value("2").toObject().value("differences").toObject(),
                 QJsonDocument::fromJson("{\"paint.red_gain\":{\"now\":0,\"copied\":12},"
                                         "\"gain.switch\":{\"now\":\"normal\",\"copied\":\"max\"}}")
                     .object());
        QCOMPARE(cameras.value("3").toObject().value("differences").toObject().keys(),
                 QStringList{"gain.switch"});
        QVERIFY(rig.frames().isEmpty());

        const QJsonObject done = rig.ask(copy + ",\"confirm\":true}");
        const QJsonObject result = done.value("result").toObject();
        QCOMPARE(result.value("cameras").toObject().value("2").toObject().value("sent").toArray(),
                 QJsonArray({"gain.switch", "paint.red_gain"}));
        // Camera 2's two frames come first, then camera 3's one. The 0C in the red gain frame is
        // the copied 12 in hexadecimal.
        QCOMPARE(rig.frames(), (QStringList{"20/01 40 9F", "30/18 0C 00", "20/01 40 9F"}));
        // The first and third frames read the same as text, so the raw bytes are needed to tell
        // which camera each is for.
        const QList<QueuedFrame>& queued = rig.session.link.queue().frames();
        QCOMPARE(queued.at(0).bytes.mid(1, 3), QByteArray(" C2"));
        QCOMPARE(queued.at(2).bytes.mid(1, 3), QByteArray(" C3"));

        // Red gain now has to travel from -40 to 12. After the copy above the two cameras agreed
        // on it, which left nothing to fade.
        rig.session.table.work(Scene::RedGain, 2) = -40;
        const QJsonObject faded =
            rig.ask("{\"op\":\"camera.copy\",\"from\":1,\"to\":2,\"fade\":2,\"confirm\":true}");
        QVERIFY(faded.value("result")
                    .toObject()
                    .value("cameras")
                    .toObject()
                    .value("2")
                    .toObject()
                    .value("fade")
                    .toInt() > 0);
        // The fade belongs to the target camera; the source is only read.
        QVERIFY(rig.session.fades.fading(2));
        QVERIFY(!rig.session.fades.fading(1));
    }
};

QTEST_GUILESS_MAIN(TestApiFades)
#include "test_api_fades.moc"
