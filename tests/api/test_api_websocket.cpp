// The WebSocket server against real QWebSocket clients on the loopback.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QTcpServer>

#include "RawWsClient.h"
#include "WsClient.h"
#include "api/AccessTokens.h"
#include "api/WebSocketServer.h"
#include "support/FakeControlBackend.h"

using namespace orvex;
using namespace orvex::api;
using orvex::test::RawWsClient;
using orvex::test::WsClient;

namespace {

// Text that does not parse gives a null document and so an empty object, with no error raised. A
// typo in a literal here therefore shows up as an odd reply from the server, not as a failure at
// this call.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Each test builds its own fixture, so tokens, backend records and client counts start afresh.
// Construction leaves the server listening, and a test needs only port() to reach it.
struct Rig {
    explicit Rig(WebSocketOptions o = {}) : tokens(dir.filePath(QStringLiteral("tokens"))) {
        tokens.ensure();
        // The address and port in the passed options are overwritten, so a test can set only the
        // other options through them. Port 0 lets the system pick a free port, which keeps
        // parallel runs from colliding; port() then tells which one it was.
        o.address = QHostAddress(QHostAddress::LocalHost);
        o.port = 0;
        server = std::make_unique<WebSocketServer>(backend, &tokens, o);
        QString error;
        // QVERIFY works by returning from the test function, which would not stop a test from
        // inside this constructor. qFatal ends the whole run instead, since no test can work
        // without a listening server.
        if (!server->listen(&error))
            qFatal("%s", qPrintable(error));
    }
    quint16 port() const { return server->port(); }

    // The order of these members matters. dir comes before tokens because the constructor's
    // initialiser builds the token path from it, and server comes last so that it is destroyed
    // first, while the backend and tokens it was given still exist.
    QTemporaryDir dir;
    test::FakeControlBackend backend;
    AccessTokens tokens;
    std::unique_ptr<WebSocketServer> server;
};

// 127.0.0.2 and up play other machines: only 127.0.0.1 and ::1 are this machine's loopback.
QHostAddress foreignHost(int n) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n + 1));
}

WebSocketOptions untrustedLoopback() {
    WebSocketOptions o;
    o.loopbackTrusted = false;
    return o;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. QVERIFY and QCOMPARE return at the first
// failure, so later steps in a test can rely on the earlier ones.
class TestApiWebSocket : public QObject {
    Q_OBJECT
private slots:
    void badRequest_isRefusedWithItsCode_andChangesNothing_data();
    void badRequest_isRefusedWithItsCode_andChangesNothing();
    void set_reachesTheBackend_andSubscribersSeeEveryOrigin();
    void get_givesOneSeveralOrAll();
    void confirmedState_isInGetReplies_andPushedToSubscribers();
    void list_describesEveryKind();
    void operations_runOnlyWhenConfirmed_data();
    void operations_runOnlyWhenConfirmed();
    void backendFailures_comeBackAsErrors();
    void tokens_giveTheirLevel();
    void failedAuthentications_turnTheAddressAway();
    void foreignOrigin_isRefused_ownOriginIsNot();
    void ownOrigin_data();
    void ownOrigin();
    void clientLimit_refusesTheSeventeenth();
    void rateLimit_answersTooFast_thenServesAgain();
    void sizeLimit_answersTooLarge_andHugeMessagesOnlyCostTheirClient();
    void listen_onAPortInUse_reportsIt();
    void listen_onBothLoopbacks();
    void strangers_cannotHoldTheSlots();
    void silentClients_areDropped_liveOnesStay();
    void staleTokenOnTheTrustedLoopback_locksOutNoOne();
    void handedOverConnections_meetTheSameRules();
    void subscribe_toChosenKinds();
};

// Each row holds the raw text of one message and the error code it must get. The text is sent as
// it stands, so rows can hold broken JSON. The column names must match those fetched in the test.
void TestApiWebSocket::badRequest_isRefusedWithItsCode_andChangesNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    auto row = [](const char* name, const char* text, const char* code) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(code);
    };
    row("not JSON", "{\"id\":1, \"op\":", "malformed");
    row("an array", "[1,2]", "malformed");
    row("no op", "{\"id\":1}", "malformed");
    // An object cannot serve as an id. The test still demands an "id" member in the reply, as it
    // does for the rows where no id can be read at all.
    row("id an object", "{\"id\":{}, \"op\":\"list\"}", "malformed");
    row("unknown op", "{\"id\":1, \"op\":\"fly\"}", "unknown_operation");
    row("get unknown", "{\"id\":1, \"op\":\"get\", \"names\":[\"paint.blue\"]}",
        "unknown_parameter");
    row("get names not a list", "{\"id\":1, \"op\":\"get\", \"names\":\"paint.red_gain\"}",
        "malformed");
    row("set unknown", "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.blue\":1}}",
        "unknown_parameter");
    row("set without values", "{\"id\":1, \"op\":\"set\"}", "malformed");
    row("set empty values", "{\"id\":1, \"op\":\"set\", \"values\":{}}", "malformed");
    row("number as string", "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.red_gain\":\"40\"}}",
        "wrong_type");
    // A fraction counts as the wrong type, not as out of range, even though 2.5 lies between
    // values that would be accepted. Numbers are whole or refused; they are not rounded.
    row("number with fraction", "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.red_gain\":2.5}}",
        "wrong_type");
    row("text as number", "{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":5}}", "wrong_type");
    row("onoff as word", "{\"id\":1, \"op\":\"set\", \"values\":{\"lens.close_adjust\":\"yes\"}}",
        "wrong_type");
    row("choice as bool", "{\"id\":1, \"op\":\"set\", \"values\":{\"white_balance.mode\":true}}",
        "wrong_type");
    row("camera as string", "{\"id\":1, \"op\":\"get\", \"camera\":\"1\"}", "wrong_type");
    row("above range", "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.red_gain\":256}}",
        "out_of_range");
    // One below the minimum of -99 that the list test expects for this parameter, so the row
    // checks the edge itself.
    row("below range", "{\"id\":1, \"op\":\"set\", \"values\":{\"master.black\":-100}}",
        "out_of_range");
    // 1e12 is a whole number but larger than a 32-bit int can hold (2147483647). It must be
    // refused by its size before any conversion, or a wrapped value could land inside the range.
    row("beyond int", "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.red_gain\":1e12}}",
        "out_of_range");
    row("unknown member",
        "{\"id\":1, \"op\":\"set\", \"values\":{\"white_balance.mode\":\"sunny\"}}",
        "out_of_range");
    // The values of a choice need not be consecutive: the list test finds 5 at index 3 of this
    // parameter's members. A check of minimum and maximum alone would let 2 through.
    row("value in a gap", "{\"id\":1, \"op\":\"set\", \"values\":{\"shutter.mode\":2}}",
        "out_of_range");
    // A number is an accepted form for an on/off parameter, so 2 fails by its value, while the
    // word "yes" above fails by its type.
    row("onoff 2", "{\"id\":1, \"op\":\"set\", \"values\":{\"lens.close_adjust\":2}}",
        "out_of_range");
    // Seventeen characters, one more than the maxLength of 16 that the list test expects.
    row("text too long",
        "{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":\"12345678901234567\"}}",
        "out_of_range");
    // The doubled backslash leaves a JSON escape in the message, so the server's parser turns it
    // into the accented letter. The check has to look at the decoded text; the message itself is
    // plain ASCII.
    row("text not ASCII", "{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":\"caf\\u00e9\"}}",
        "out_of_range");
    row("text with a double quote",
        "{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":\"THE \\\"A\\\" CAM\"}}",
        "out_of_range");
    // The control character is written as a JSON escape because a raw one inside a string is not
    // valid JSON; the row would then test the parser and not the check on the text.
    row("text control char", "{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":\"a\\u0002b\"}}",
        "out_of_range");
    // For "camera" and "scene" a number beyond int is a wrong type, whereas the same fault in a
    // parameter's value, as in the 1e12 row, is out of range.
    row("camera beyond int", "{\"id\":1, \"op\":\"get\", \"camera\":1e300}", "wrong_type");
    row("scene beyond int", "{\"id\":1, \"op\":\"scene.store\", \"scene\":-1e300}", "wrong_type");
    row("camera 9", "{\"id\":1, \"op\":\"set\", \"camera\":9, \"values\":{\"paint.red_gain\":1}}",
        "out_of_range");
    row("scene 5", "{\"id\":1, \"op\":\"scene.recall\", \"scene\":5}", "out_of_range");
    // A missing scene is reported like one of the wrong type, not as a malformed request.
    row("scene missing", "{\"id\":1, \"op\":\"scene.recall\"}", "wrong_type");
    // The parameter exists, and the list shows it with "available" false, so the code differs from
    // that for an unknown name.
    row("not in this mode", "{\"id\":1, \"op\":\"set\", \"values\":{\"lens.iris_gate\":3}}",
        "not_available");
    // The 3 for paint.red_gain is fine and only the 500 is not, yet the test demands that the
    // backend saw no set at all. Every value must therefore be checked before the first is
    // written.
    row("one bad among good",
        "{\"id\":1, \"op\":\"set\", \"values\":{\"paint.red_gain\":3, \"master.black\":500}}",
        "out_of_range");
    row("bulk unconfirmed", "{\"id\":1, \"op\":\"block.write\"}", "not_confirmed");
    // Only the JSON value true confirms. The string "true" counts as no confirmation.
    row("confirm as string", "{\"id\":1, \"op\":\"file.load\", \"confirm\":\"true\"}",
        "not_confirmed");
    row("auth without token", "{\"id\":1, \"op\":\"auth\"}", "malformed");
}

// Sends the row's text on a fresh connection and checks the code, the message, the id and that the
// backend recorded neither a set nor a run. A valid request afterwards shows that the connection
// survived.
void TestApiWebSocket::badRequest_isRefusedWithItsCode_andChangesNothing() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    Rig rig;
    WsClient client;
    QVERIFY(client.open(rig.port()));
    // The text goes straight to the socket because request() takes a JSON object and could not
    // send the malformed rows.
    client.socket.sendTextMessage(text);
    // qWaitFor keeps the event loop running while it waits, which the sockets need in order to
    // move data. A plain sleep would let nothing arrive.
    QVERIFY(QTest::qWaitFor([&] { return !client.inbox.isEmpty(); }, 5000));
    const QJsonObject reply = client.inbox.takeFirst();
    QCOMPARE(WsClient::code(reply), code);
    QVERIFY(!reply.value(QStringLiteral("error"))
                 .toObject()
                 .value(QStringLiteral("message"))
                 .toString()
                 .isEmpty());
    QVERIFY(reply.contains(QStringLiteral("id")));
    QVERIFY(rig.backend.sets.isEmpty());
    QVERIFY(rig.backend.runs.isEmpty());
    // The connection serves on after any refusal.
    QVERIFY(client.request(obj("{\"op\":\"get\", \"names\":[\"paint.red_gain\"]}"))
                .contains(QStringLiteral("result")));
}

// One client sets values and a second one, subscribed, watches. The test follows the values into
// the backend's table, then has the backend make changes itself and checks what is pushed for
// each.
void TestApiWebSocket::set_reachesTheBackend_andSubscribersSeeEveryOrigin() {
    Rig rig;
    WsClient control, watcher;
    QVERIFY(control.open(rig.port()));
    QVERIFY(watcher.open(rig.port()));
    // The reply to subscribe already carries the link state, so a subscriber knows it without
    // waiting for the first change.
    const QJsonObject sub = watcher.request(obj("{\"op\":\"subscribe\"}"));
    QCOMPARE(sub.value("result").toObject().value("link").toObject().value("online"),
             QJsonValue(true));

    // One request covers each form a value can take: a number, a choice by its name, a choice by
    // its number, an on/off as a boolean, and a text. The id is a string here and must come back
    // unchanged.
    const QJsonObject reply = control.request(
        obj("{\"id\":\"fader-1\", \"op\":\"set\", \"camera\":3, \"values\":{\"paint.red_gain\":40, "
            "\"white_balance.mode\":\"auto\", \"shutter.mode\":5, \"lens.close_adjust\":true, "
            "\"id.title\":\"STUDIO A\"}}"));
    QCOMPARE(reply.value("id"), QJsonValue("fader-1"));
    QVERIFY2(reply.contains("result"), qPrintable(QJsonDocument(reply).toJson()));
    QCOMPARE(rig.backend.table[3]["paint.red_gain"], Value(40));
    // The backend holds numbers, so the name "auto" must arrive as 2, and the boolean true as 1
    // two lines below.
    QCOMPARE(rig.backend.table[3]["white_balance.mode"], Value(2));
    QCOMPARE(rig.backend.table[3]["shutter.mode"], Value(5));
    QCOMPARE(rig.backend.table[3]["lens.close_adjust"], Value(1));
    QCOMPARE(rig.backend.table[3]["id.title"], Value(QStringLiteral("STUDIO A")));

    QJsonObject seen = watcher.nextEvent("changed");
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.value("origin"), QJsonValue("remote"));
    QCOMPARE(seen.value("camera"), QJsonValue(3));

    // Changes the panel makes itself reach the subscriber with their own origin.
    watcher.inbox.clear();
    // Pairs each origin in the code with the word clients see. Clients depend on these words, so
    // renaming one breaks them; the fifth, "remote", is checked above with the client's own set.
    const struct {
        Origin origin;
        const char* name;
    } origins[] = {{Origin::Operator, "operator"},
                   {Origin::CameraAnswer, "camera"},
                   {Origin::Refresh, "refresh"},
                   {Origin::File, "file"}};
    for (const auto& o : origins) {
        rig.backend.change(1, QStringLiteral("white_balance.mode"), Value(1), o.origin);
        seen = watcher.nextEvent("changed");
        QCOMPARE(seen.value("origin"), QJsonValue(o.name));
        // The push translates back the other way: the backend was given the number 1 and the
        // subscriber gets the member's name, "memory".
        QCOMPARE(seen.value("value"), QJsonValue("memory"));
        QCOMPARE(seen.value("name"), QJsonValue("white_balance.mode"));
    }
    LinkState offline;
    offline.online = false;
    offline.queueLength = 7;
    // The time is fixed and in UTC, so the text expected below does not depend on the time zone of
    // the machine running the test.
    offline.lastTimeout = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    offline.lastTimeoutText = QStringLiteral("No Acknowledge");
    rig.backend.setLink(offline);
    const QJsonObject link = watcher.nextEvent("link");
    QCOMPARE(link.value("online"), QJsonValue(false));
    QCOMPARE(link.value("queue"), QJsonValue(7));
    QCOMPARE(link.value("lastTimeout"), QJsonValue("2026-01-02T03:04:05.000Z"));
    QCOMPARE(link.value("lastTimeoutText"), QJsonValue("No Acknowledge"));

    // The client that did not subscribe got replies only, and after unsubscribing nothing comes.
    QVERIFY(control.inbox.isEmpty());
    QVERIFY(watcher.request(obj("{\"op\":\"unsubscribe\"}")).contains("result"));
    // Events pushed before the unsubscribe took effect may still be in the inbox; they are dropped
    // so that only what follows counts.
    watcher.inbox.clear();
    rig.backend.change(1, QStringLiteral("paint.red_gain"), Value(9), Origin::Operator);
    // That nothing comes can only be shown by waiting. The 100 ms give a wrongly sent push time to
    // arrive before the inbox is checked.
    QTest::qWait(100);
    QVERIFY(watcher.inbox.isEmpty());
}

// Each parameter's confirmed state comes beside its value, and every change of it is pushed;
// "values" keeps its plain form.
void TestApiWebSocket::confirmedState_isInGetReplies_andPushedToSubscribers() {
    Rig rig;
    // The 250 ms are there so that the expected texts prove that milliseconds are kept: this time
    // reads 18:22:05.250Z in the reply.
    const QDateTime at(QDate(2026, 12, 22), QTime(18, 22, 5, 250), Qt::UTC);
    rig.backend.table[2]["paint.red_gain"] = 40;
    // These states are written straight into the backend's table before the client connects, so
    // they test the get reply alone. The push is tested separately below, through setState().
    rig.backend.confirmation[2]["paint.red_gain"] = {Confirmation::Pending, at, "queued"};
    rig.backend.confirmation[2]["white_balance.mode"] = {Confirmation::Failed, at.addSecs(1),
                                                         "No Acknowledge"};
    rig.backend.confirmation[2]["id.title"] = {Confirmation::Confirmed, at, "acknowledged"};
    WsClient c;
    QVERIFY(c.open(rig.port()));
    const QJsonObject result =
        c.request(obj("{\"op\":\"get\", \"camera\":2, \"names\":[\"paint.red_gain\", "
                      "\"white_balance.mode\", \"id.title\", \"master.black\"]}"))
            .value("result")
            .toObject();
    QCOMPARE(result.value("values").toObject().value("paint.red_gain"), QJsonValue(40));
    const QJsonObject states = result.value("states").toObject();
    // QJsonObject gives its keys in alphabetical order, so the expected list is sorted and does
    // not follow the order of the names in the request.
    QCOMPARE(states.keys(),
             (QStringList{"id.title", "master.black", "paint.red_gain", "white_balance.mode"}));
    QCOMPARE(states.value("paint.red_gain").toObject(),
             obj("{\"state\":\"pending\", \"since\":\"2026-12-22T18:22:05.250Z\", "
                 "\"reason\":\"queued\"}"));
    QCOMPARE(states.value("white_balance.mode").toObject().value("state"), QJsonValue("failed"));
    QCOMPARE(states.value("id.title").toObject().value("state"), QJsonValue("confirmed"));
    // Nothing known yet: no time.
    QCOMPARE(states.value("master.black").toObject(),
             obj("{\"state\":\"unknown\", \"since\":null, \"reason\":\"\"}"));

    // Only subscribers hear of a change, with camera and name.
    WsClient idle;
    QVERIFY(idle.open(rig.port()));
    QVERIFY(c.request(obj("{\"op\":\"subscribe\"}")).contains("result"));
    // Two seconds after the first time, so the push must read 18:22:07.250Z. A push built from the
    // state stored earlier would show 05.250 and fail.
    rig.backend.setState(2, "paint.red_gain",
                         {Confirmation::Confirmed, at.addSecs(2), "acknowledged"});
    const QJsonObject pushed = c.nextEvent("state");
    QCOMPARE(pushed, obj("{\"event\":\"state\", \"camera\":2, \"name\":\"paint.red_gain\", "
                         "\"state\":\"confirmed\", \"since\":\"2026-12-22T18:22:07.250Z\", "
                         "\"reason\":\"acknowledged\"}"));
    // Gives a push sent to the wrong client time to arrive, since idle is connected but has not
    // subscribed.
    QTest::qWait(50);
    QVERIFY(idle.inbox.isEmpty());
}

void TestApiWebSocket::get_givesOneSeveralOrAll() {
    Rig rig;
    // The same parameter holds 77 on camera 2 and 11 on camera 1, so an answer taken from the
    // wrong camera is noticed.
    rig.backend.table[2]["paint.red_gain"] = 77;
    rig.backend.table[2]["white_balance.mode"] = 2;
    rig.backend.table[1]["paint.red_gain"] = 11;
    WsClient c;
    QVERIFY(c.open(rig.port()));
    QJsonObject values =
        c.request(obj("{\"op\":\"get\", \"camera\":2, \"names\":[\"paint.red_gain\", "
                      "\"white_balance.mode\"]}"))
            .value("result")
            .toObject()
            .value("values")
            .toObject();
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.value("paint.red_gain"), QJsonValue(77));
    QCOMPARE(values.value("white_balance.mode"), QJsonValue("auto"));
    values = c.request(obj("{\"op\":\"get\", \"camera\":2}"))
                 .value("result")
                 .toObject()
                 .value("values")
                 .toObject();
    // Leaving out "names" means every parameter, also those not available in the present mode.
    QCOMPARE(values.size(), rig.backend.params.size());
    // Values that were not set still come in the form of their kind: false for an on/off and an
    // empty string for a text, not null or 0.
    QCOMPARE(values.value("lens.close_adjust"), QJsonValue(false));
    QCOMPARE(values.value("id.title"), QJsonValue(""));
    // Without a camera, the current one.
    values = c.request(obj("{\"op\":\"get\", \"names\":[\"paint.red_gain\"]}"))
                 .value("result")
                 .toObject()
                 .value("values")
                 .toObject();
    // 11 is the value of camera 1, which the list test expects as the current camera.
    QCOMPARE(values.value("paint.red_gain"), QJsonValue(11));
}

void TestApiWebSocket::list_describesEveryKind() {
    Rig rig;
    WsClient c;
    QVERIFY(c.open(rig.port()));
    const QJsonObject result = c.request(obj("{\"op\":\"list\"}")).value("result").toObject();
    // Keying by name also catches duplicates: two entries with one name would fall together and
    // leave the hash smaller than the backend's list.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue v : result.value("parameters").toArray())
        byName.insert(v.toObject().value("name").toString(), v.toObject());
    QCOMPARE(byName.size(), rig.backend.params.size());
    QCOMPARE(byName["master.black"].value("min"), QJsonValue(-99));
    QCOMPARE(byName["master.black"].value("scope"), QJsonValue("scene"));
    // The fourth member has the value 5, not 3: clients must send a member's value or name, never
    // its position in this list.
    QCOMPARE(byName["shutter.mode"].value("members").toArray().at(3).toObject().value("value"),
             QJsonValue(5));
    QCOMPARE(byName["id.title"].value("maxLength"), QJsonValue(16));
    QCOMPARE(byName["id.title"].value("scope"), QJsonValue("camera"));
    QCOMPARE(byName["lens.close_adjust"].value("kind"), QJsonValue("onoff"));
    // A parameter that cannot be used at present is still listed, marked as such, and not left
    // out.
    QCOMPARE(byName["lens.iris_gate"].value("available"), QJsonValue(false));
    QCOMPARE(result.value("operations").toArray().size(), AllOperations().size());
    QCOMPARE(result.value("currentCamera"), QJsonValue(1));
}

void TestApiWebSocket::operations_runOnlyWhenConfirmed_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("bulk");
    // The rows come from AllOperations() and NeedsConfirmation(), so an operation added there is
    // tested without a change here.
    for (const Operation op : AllOperations()) {
        // camera.copy names cameras of its own (test_api_fades).
        if (op != Operation::CameraCopy)
            QTest::newRow(qPrintable(OperationName(op)))
                << OperationName(op) << NeedsConfirmation(op);
    }
}

// Sends each operation without "confirm" first. One that needs it must be refused without reaching
// the backend and then run when repeated with it; the others must run at once. Either way exactly
// one run is recorded.
void TestApiWebSocket::operations_runOnlyWhenConfirmed() {
    QFETCH(QString, op);
    QFETCH(bool, bulk);
    Rig rig;
    WsClient c;
    QVERIFY(c.open(rig.port()));
    // Camera and scene are sent with every operation, also with those that take no scene.
    QJsonObject request{{"op", op}, {"camera", 4}, {"scene", 3}};
    const QJsonObject unconfirmed = c.request(request);
    if (bulk) {
        QCOMPARE(WsClient::code(unconfirmed), QString("not_confirmed"));
        QVERIFY(rig.backend.runs.isEmpty());
        request.insert("confirm", true);
        QVERIFY(c.request(request).contains("result"));
    } else {
        QVERIFY(unconfirmed.contains("result"));
    }
    QCOMPARE(rig.backend.runs.size(), 1);
    QCOMPARE(OperationName(rig.backend.runs[0].operation), op);
    QCOMPARE(rig.backend.runs[0].camera, 4);
    // An operation that takes no scene must reach the backend with scene 0, even though the
    // request named 3; the stray member is ignored and not passed on.
    QCOMPARE(rig.backend.runs[0].scene, TakesScene(rig.backend.runs[0].operation) ? 3 : 0);
}

// The backend is told to fail, and the test checks that its code and message reach the client, for
// an operation as a whole and for a single parameter within a set.
void TestApiWebSocket::backendFailures_comeBackAsErrors() {
    Rig rig;
    WsClient c;
    QVERIFY(c.open(rig.port()));
    rig.backend.runFailure =
        Failure{ErrorCode::NotAvailable, QStringLiteral("no reads in the 1-way mode")};
    QJsonObject reply = c.request(obj("{\"op\":\"block.read\", \"confirm\":true}"));
    QCOMPARE(WsClient::code(reply), QString("not_available"));
    QCOMPARE(reply.value("error").toObject().value("message"),
             QJsonValue("no reads in the 1-way mode"));

    rig.backend.failing.insert("master.black",
                               Failure{ErrorCode::Failed, QStringLiteral("queue full")});
    // Both values are valid, so the request passes the server's checks and the failure comes from
    // the backend. "details" must name only the parameter that failed, not paint.red_gain.
    reply =
        c.request(obj("{\"op\":\"set\", \"values\":{\"paint.red_gain\":1, \"master.black\":2}}"));
    QCOMPARE(WsClient::code(reply), QString("failed"));
    QCOMPARE(reply.value("error").toObject().value("details").toObject().keys(),
             QStringList{"master.black"});
}

// Goes through the levels in turn: no token, observe, control, a token in the address, a wrong one
// there, and an old one after renewal. The loopback is untrusted here, or each client would be
// served without a token.
void TestApiWebSocket::tokens_giveTheirLevel() {
    Rig rig(untrustedLoopback());
    WsClient anonymous, observer, controller, byQuery;
    QVERIFY(anonymous.open(rig.port()));
    // Connecting without a token is allowed, but even the harmless "list" is refused until the
    // client has authenticated.
    QCOMPARE(WsClient::code(anonymous.request(obj("{\"op\":\"list\"}"))), QString("not_allowed"));
    QCOMPARE(WsClient::code(anonymous.request(obj("{\"op\":\"auth\", \"token\":\"0123\"}"))),
             QString("not_allowed"));

    QVERIFY(observer.open(rig.port()));
    QJsonObject auth{{"op", "auth"}, {"token", rig.tokens.observeToken()}};
    QCOMPARE(observer.request(auth).value("result").toObject().value("level"),
             QJsonValue("observe"));
    QVERIFY(observer.request(obj("{\"op\":\"list\"}")).contains("result"));
    QVERIFY(observer.request(obj("{\"op\":\"get\"}")).contains("result"));
    QVERIFY(observer.request(obj("{\"op\":\"subscribe\"}")).contains("result"));
    QCOMPARE(WsClient::code(
                 observer.request(obj("{\"op\":\"set\", \"values\":{\"paint.red_gain\":1}}"))),
             QString("not_allowed"));
    QCOMPARE(WsClient::code(observer.request(obj("{\"op\":\"scene.recall\", \"scene\":1}"))),
             QString("not_allowed"));
    // The request is confirmed, so the refusal can only come from the observe level and not from a
    // missing confirmation.
    QCOMPARE(WsClient::code(observer.request(obj("{\"op\":\"eeprom.store\", \"confirm\":true}"))),
             QString("not_allowed"));
    // Must stand before the controller's set below, which does reach the backend.
    QVERIFY(rig.backend.sets.isEmpty() && rig.backend.runs.isEmpty());

    QVERIFY(controller.open(rig.port()));
    auth["token"] = rig.tokens.controlToken();
    QCOMPARE(controller.request(auth).value("result").toObject().value("level"),
             QJsonValue("control"));
    QVERIFY(controller.request(obj("{\"op\":\"set\", \"values\":{\"paint.red_gain\":1}}"))
                .contains("result"));

    // A browser page passes the token in the address.
    QVERIFY(byQuery.open(rig.port(), "token=" + rig.tokens.controlToken()));
    QVERIFY(byQuery.request(obj("{\"op\":\"eeprom.store\", \"confirm\":true}")).contains("result"));

    // A wrong token in the address is answered and the connection closed.
    WsClient wrongQuery;
    // The result of open() is not checked, because the server may close the connection before
    // open() returns. What counts is the message and the close.
    wrongQuery.open(rig.port(), "token=0123");
    QVERIFY(QTest::qWaitFor([&] { return wrongQuery.closed; }, 5000));
    // value(0) gives an empty object if nothing arrived, so the comparison fails cleanly where
    // first() on an empty list would not.
    QCOMPARE(WsClient::code(wrongQuery.inbox.value(0)), QString("not_allowed"));

    // Renewed tokens replace the old ones at once.
    const QString old = rig.tokens.controlToken();
    QVERIFY(rig.tokens.renew());
    WsClient late;
    QVERIFY(late.open(rig.port()));
    // The old token is copied before renew(), and a new client presents it, so the refusal cannot
    // come from anything an earlier connection did.
    QCOMPARE(WsClient::code(late.request(QJsonObject{{"op", "auth"}, {"token", old}})),
             QString("not_allowed"));
}

// With a limit of 3, the tokens "0", "1" and "2" each get not_allowed, and the fourth try gets
// too_fast although its token is right. The count belongs to the address and not to the
// connection, so a new connection is turned away as well.
void TestApiWebSocket::failedAuthentications_turnTheAddressAway() {
    WebSocketOptions o = untrustedLoopback();
    o.maxAuthFailures = 3;
    Rig rig(o);
    WsClient guesser;
    QVERIFY(guesser.open(rig.port()));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(WsClient::code(
                     guesser.request(QJsonObject{{"op", "auth"}, {"token", QString::number(i)}})),
                 QString("not_allowed"));
    // Now even the right token is not looked at, from this address.
    QCOMPARE(WsClient::code(guesser.request(
                 QJsonObject{{"op", "auth"}, {"token", rig.tokens.controlToken()}})),
             QString("too_fast"));
    WsClient again;
    again.open(rig.port());
    QVERIFY(QTest::qWaitFor([&] { return !again.inbox.isEmpty(); }, 5000));
    QCOMPARE(WsClient::code(again.inbox.first()), QString("too_fast"));
    QVERIFY(QTest::qWaitFor([&] { return again.closed; }, 5000));
}

void TestApiWebSocket::foreignOrigin_isRefused_ownOriginIsNot() {
    Rig rig;
    WsClient foreign(QStringLiteral("http://evil.example"));
    // The refusal comes during the handshake: open() fails, and the connection does not count as a
    // client.
    QVERIFY(!foreign.open(rig.port()));
    QCOMPARE(rig.server->clientCount(), 0);
    QVERIFY(rig.backend.runs.isEmpty());
    WsClient own(QStringLiteral("http://127.0.0.1:%1").arg(rig.port()));
    QVERIFY(own.open(rig.port()));
    QVERIFY(own.request(obj("{\"op\":\"list\"}")).contains("result"));
}

// The %1 stands for the server's port, which is not known until the test has built its server; the
// test fills it in.
void TestApiWebSocket::ownOrigin_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("own");
    // No origin at all counts as own, since programs other than browsers usually send none.
    QTest::newRow("none") << QString() << true;
    QTest::newRow("loopback, our port") << "http://127.0.0.1:%1" << true;
    QTest::newRow("localhost, our port") << "http://localhost:%1" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:%1" << true;
    QTest::newRow("https") << "https://localhost:%1" << true;
    QTest::newRow("other port") << "http://127.0.0.1:8080" << false;
    // An origin without a port means the scheme's default one, which is not the port this server
    // listens on.
    QTest::newRow("default port") << "http://localhost" << false;
    QTest::newRow("other site") << "http://example.com:%1" << false;
    // This name begins with "localhost", so a comparison by prefix would wrongly accept it.
    QTest::newRow("lookalike") << "http://localhost.example.com:%1" << false;
    // Browsers send the word "null" as the origin of a page opened from a file; it must not be
    // confused with a missing origin.
    QTest::newRow("file page") << "null" << false;
    QTest::newRow("other scheme") << "ftp://localhost:%1" << false;
}

void TestApiWebSocket::ownOrigin() {
    QFETCH(QString, origin);
    QFETCH(bool, own);
    Rig rig;
    // arg() warns when the text has no place marker, so rows without one are left as they are.
    if (origin.contains("%1"))
        origin = origin.arg(rig.port());
    QCOMPARE(rig.server->isOwnOrigin(origin), own);
}

void TestApiWebSocket::clientLimit_refusesTheSeventeenth() {
    Rig rig;
    // The clients are held by pointer because a QWebSocket, like any QObject, can be neither
    // copied nor moved when the vector grows.
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<WsClient>());
        QVERIFY(clients.back()->open(rig.port()));
    }
    QTRY_COMPARE(rig.server->clientCount(), 16);
    WsClient extra;
    // Not checked, as the server accepts the connection to tell the reason and closes it again,
    // perhaps before open() returns.
    extra.open(rig.port());
    QVERIFY(QTest::qWaitFor([&] { return !extra.inbox.isEmpty(); }, 5000));
    QCOMPARE(WsClient::code(extra.inbox.first()), QString("too_many_clients"));
    QVERIFY(QTest::qWaitFor([&] { return extra.closed; }, 5000));
    // The sixteen are served; one leaving makes room.
    QVERIFY(clients[5]->request(obj("{\"op\":\"list\"}")).contains("result"));
    clients[0]->socket.close();
    // The server learns of the close through the event loop, so the test waits for 15 before
    // connecting again; otherwise the new client could still be refused.
    QTRY_COMPARE(rig.server->clientCount(), 15);
    WsClient next;
    QVERIFY(next.open(rig.port()));
    QVERIFY(next.request(obj("{\"op\":\"list\"}")).contains("result"));
}

void TestApiWebSocket::rateLimit_answersTooFast_thenServesAgain() {
    WebSocketOptions o;
    o.messagesPerSecond = 20;
    Rig rig(o);
    WsClient c;
    QVERIFY(c.open(rig.port()));
    // The sixty messages go out without waiting for replies, so they arrive as a burst, three
    // times the 20 allowed per second.
    for (int i = 0; i < 60; ++i)
        c.socket.sendTextMessage(
            QStringLiteral("{\"id\":%1, \"op\":\"set\", \"values\":{\"paint.red_gain\":%2}}")
                .arg(i)
                .arg(i));
    QVERIFY(QTest::qWaitFor([&] { return c.inbox.size() == 60; }, 5000));
    int tooFast = 0;
    for (const QJsonObject& r : c.inbox)
        tooFast += WsClient::code(r) == QLatin1String("too_fast");
    // With exactly 20 served, 40 would be refused. The test asks for 30 only, which leaves room
    // for messages served as the allowance returns during the burst.
    QVERIFY2(tooFast >= 30, qPrintable(QString::number(tooFast)));
    // Every reply, refusals included, carries its request's id.
    QSet<int> ids;
    for (const QJsonObject& r : c.inbox)
        ids.insert(r.value("id").toInt(-1));
    // Sixty different ids in sixty replies mean that no request was answered twice or left out.
    QCOMPARE(ids.size(), 60);
    QVERIFY(!ids.contains(-1));
    // Each set that was not refused reached the backend exactly once, and a refused one not at
    // all.
    QCOMPARE(rig.backend.sets.size(), 60 - tooFast);
    // At 20 messages a second, 300 ms bring back an allowance of about six, enough for the one
    // request that follows.
    QTest::qWait(300);
    QVERIFY(c.request(obj("{\"op\":\"list\"}")).contains("result"));
}

// Two steps of excess: a message somewhat too large is answered and the connection lives on, while
// one far too large costs the client its connection. The second client shows that others notice
// nothing.
void TestApiWebSocket::sizeLimit_answersTooLarge_andHugeMessagesOnlyCostTheirClient() {
    Rig rig;
    WsClient c, other;
    QVERIFY(c.open(rig.port()));
    QVERIFY(other.open(rig.port()));
    // 70 * 1024 makes a title of 71680 characters. The message is valid JSON with an id, but the
    // reply must be too_large and not the out_of_range that a long title gets otherwise.
    const QString big =
        QStringLiteral("{\"id\":1, \"op\":\"set\", \"values\":{\"id.title\":\"%1\"}}")
            .arg(QString(70 * 1024, QLatin1Char('x')));
    c.socket.sendTextMessage(big);
    QVERIFY(QTest::qWaitFor([&] { return !c.inbox.isEmpty(); }, 5000));
    QCOMPARE(WsClient::code(c.inbox.takeFirst()), QString("too_large"));
    QVERIFY(c.request(obj("{\"op\":\"list\"}")).contains("result"));
    // Far beyond the limit the connection goes, the server stays.
    c.socket.sendTextMessage(QString(1024 * 1024, QLatin1Char('x')));
    QVERIFY(QTest::qWaitFor([&] { return c.closed; }, 5000));
    QCOMPARE(c.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QVERIFY(other.request(obj("{\"op\":\"list\"}")).contains("result"));
    QVERIFY(rig.backend.sets.isEmpty());
}

// The second server asks for the port the first one holds. listen() must return false, leave the
// server not listening, and name the port in the error so that the user can tell what is in the
// way.
void TestApiWebSocket::listen_onAPortInUse_reportsIt() {
    Rig rig;
    test::FakeControlBackend backend;
    WebSocketOptions o;
    o.port = rig.port();
    WebSocketServer second(backend, nullptr, o);
    QString error;
    QVERIFY(!second.listen(&error));
    QVERIFY2(error.contains(QString::number(rig.port())), qPrintable(error));
    QVERIFY(!second.isListening());
}

// The fixture asks for the IPv4 loopback only, yet a client on ::1 must reach the server on the
// same port.
void TestApiWebSocket::listen_onBothLoopbacks() {
    Rig rig;
    QTcpSocket probe;
    // A plain TCP probe tells a machine without IPv6 from a server that does not listen there.
    // Only a network error skips the test; a refused connection goes on and fails below.
    probe.connectToHost(QHostAddress(QHostAddress::LocalHostIPv6), rig.port());
    if (!probe.waitForConnected(2000) &&
        probe.error() == QAbstractSocket::NetworkError)
        QSKIP("this machine has no IPv6 loopback (::1)");
    probe.abort();
    QWebSocket ws;
    ws.open(QUrl(QStringLiteral("ws://[::1]:%1/").arg(rig.port())));
    QVERIFY(QTest::qWaitFor([&] { return ws.state() == QAbstractSocket::ConnectedState; }, 5000));
    // The probe sent no handshake and does not count, so the WebSocket is the one client.
    QTRY_COMPARE(rig.server->clientCount(), 1);
}

// Strangers (needing a token they do not have) can hold neither every slot nor one for long:
// per address at most four, never the slots kept for this machine, and only until the
// authentication time is over.
void TestApiWebSocket::strangers_cannotHoldTheSlots() {
    WebSocketOptions o;
    // Long enough for all the connections below to be made before the first stranger's time runs
    // out, and well below the 5000 ms that the test waits for each close.
    o.authTimeoutMs = 1500;
    Rig rig(o);
    std::vector<std::unique_ptr<RawWsClient>> strangers;
    // Keeps every client in the vector, since destroying one would free its slot on the server and
    // spoil the counts.
    auto connectFrom = [&](int host) {
        strangers.push_back(std::make_unique<RawWsClient>(foreignHost(host)));
        return strangers.back()->open(rig.port());
    };
    for (int i = 0; i < 4; ++i)
        QVERIFY(connectFrom(1));
    QVERIFY(connectFrom(1));  // the fifth from one address is answered, then closed
    QCOMPARE(strangers.back()->nextText().value("error").toObject().value("code"),
             QJsonValue("too_many_clients"));
    QVERIFY(QTest::qWaitFor([&] { return strangers.back()->closed; }, 5000));
    strangers.pop_back();
    for (int host = 2; host <= 3; ++host)
        for (int i = 0; i < 4; ++i)
            QVERIFY(connectFrom(host));
    // Four each from hosts 1, 2 and 3 make 12. With the limit of sixteen clients, that leaves four
    // slots.
    QTRY_COMPARE(rig.server->clientCount(), 12);
    // The other four slots are this machine's.
    QVERIFY(connectFrom(4));
    // Host 4 has no other connection, so this refusal comes from the limit on strangers as a whole
    // and not from the limit per address.
    QCOMPARE(strangers.back()->nextText().value("error").toObject().value("code"),
             QJsonValue("too_many_clients"));
    strangers.pop_back();
    std::vector<std::unique_ptr<WsClient>> own;
    for (int i = 0; i < 4; ++i) {
        own.push_back(std::make_unique<WsClient>());
        QVERIFY(own.back()->open(rig.port()));
        QVERIFY(own.back()->request(obj("{\"op\":\"list\"}")).contains("result"));
    }
    // Silent strangers are closed once their time to authenticate is over.
    for (const auto& s : strangers) {
        // The stranger is told the reason before the close, so both are checked, in that order.
        const QJsonObject why = s->nextText(5000);
        QCOMPARE(why.value("error").toObject().value("code"), QJsonValue("not_allowed"));
        QVERIFY(QTest::qWaitFor([&] { return s->closed; }, 5000));
    }
    // Only the four clients of this machine remain. They sent no token either, but the trusted
    // loopback sets them no time limit.
    QTRY_COMPARE(rig.server->clientCount(), 4);
    QVERIFY(connectFrom(4));  // room again
}

// Every client is pinged; one that has gone silent (not even a pong) loses its slot, one that
// answers keeps it however long it says nothing else.
void TestApiWebSocket::silentClients_areDropped_liveOnesStay() {
    WebSocketOptions o;
    o.pingIntervalMs = 100;
    // Four ping intervals long, so a single late pong does not cost a live client its slot.
    o.silentLimitMs = 400;
    Rig rig(o);
    RawWsClient vanished, quietButAlive;
    WsClient library;
    QVERIFY(vanished.open(rig.port()));
    QVERIFY(quietButAlive.open(rig.port()));
    QVERIFY(library.open(rig.port()));
    QTRY_COMPARE(rig.server->clientCount(), 3);
    // Set only after all three are counted, so the client goes silent as an established connection
    // and not during its handshake.
    vanished.deaf = true;
    QTRY_COMPARE_WITH_TIMEOUT(rig.server->clientCount(), 2, 3000);
    // Twice the silent limit. If pongs did not count as a sign of life, the other two would be
    // gone by now.
    QTest::qWait(800);
    QCOMPARE(rig.server->clientCount(), 2);
    // 9 is the opcode of a ping frame in the WebSocket protocol, so the client was pinged and
    // stayed because it answered. QWebSocket answers pings by itself, which keeps the third client
    // alive.
    QVERIFY(quietButAlive.gotFrame(9));
    QVERIFY(library.request(obj("{\"op\":\"list\"}")).contains("result"));
}

// A local tool that keeps sending a stale token is told so, and nobody on this machine is
// turned away for it while the loopback is trusted.
void TestApiWebSocket::staleTokenOnTheTrustedLoopback_locksOutNoOne() {
    WebSocketOptions o;
    // Five wrong tokens follow, well beyond this limit, and each must still get not_allowed and
    // not too_fast.
    o.maxAuthFailures = 2;
    Rig rig(o);
    WsClient stale;
    QVERIFY(stale.open(rig.port()));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(WsClient::code(stale.request(QJsonObject{{"op", "auth"}, {"token", "0123"}})),
                 QString("not_allowed"));
    // A failed authentication does not take away what the trusted loopback grants: the same
    // connection is still served.
    QVERIFY(stale.request(obj("{\"op\":\"list\"}")).contains("result"));
    WsClient fresh;
    QVERIFY(fresh.open(rig.port()));
    QVERIFY(fresh.request(obj("{\"op\":\"list\"}")).contains("result"));
    // Another machine guessing is turned away all the same.
    RawWsClient guesser(foreignHost(1));
    QVERIFY(guesser.open(rig.port()));
    for (int i = 0; i < 2; ++i) {
        guesser.sendJson({{"id", i}, {"op", "auth"}, {"token", "0123"}});
        QCOMPARE(guesser.nextText().value("error").toObject().value("code"),
                 QJsonValue("not_allowed"));
    }
    // The two failures have reached the limit, so the right token is refused as well; the trust in
    // the loopback does not extend to this address.
    guesser.sendJson({{"id", 9}, {"op", "auth"}, {"token", rig.tokens.controlToken()}});
    QCOMPARE(guesser.nextText().value("error").toObject().value("code"), QJsonValue("too_fast"));
}

// Connections another server on the port hands over (the tablet page's HTTP server) meet the
// same rules as those the WebSocket server accepts itself.
void TestApiWebSocket::handedOverConnections_meetTheSameRules() {
    WebSocketOptions o;
    o.authTimeoutMs = 500;
    Rig rig(o);
    QTcpServer front;
    QVERIFY(front.listen(QHostAddress(QHostAddress::LocalHost)));
    // One signal may stand for several waiting connections, so the loop takes them all; one left
    // behind might wait for a signal that does not come.
    QObject::connect(&front, &QTcpServer::newConnection, [&] {
        while (front.hasPendingConnections())
            rig.server->handleConnection(front.nextPendingConnection());
    });
    RawWsClient own, stranger(foreignHost(1));
    // Both clients connect to the front server's port and not to the WebSocket server's own, so
    // every connection here goes through handleConnection().
    QVERIFY(own.open(front.serverPort()));
    QVERIFY(stranger.open(front.serverPort()));
    own.sendJson({{"id", 1}, {"op", "list"}});
    QVERIFY(own.nextText().contains("result"));
    stranger.sendJson({{"id", 1}, {"op", "list"}});
    // The stranger gets not_allowed twice for different reasons: first for asking without a token,
    // then, after 500 ms, for not having authenticated in time. Only the second ends the
    // connection.
    QCOMPARE(stranger.nextText().value("error").toObject().value("code"),
             QJsonValue("not_allowed"));
    QCOMPARE(stranger.nextText().value("error").toObject().value("code"),
             QJsonValue("not_allowed"));  // the time to authenticate is over
    QVERIFY(QTest::qWaitFor([&] { return stranger.closed; }, 5000));
    QTRY_COMPARE(rig.server->clientCount(), 1);
}

// A slow client takes only the kinds of push it names; "catalogue" always comes.
void TestApiWebSocket::subscribe_toChosenKinds() {
    Rig rig;
    WsClient c;
    QVERIFY(c.open(rig.port()));
    // A list with an unknown kind is out of range, while a plain string in place of the list is
    // malformed, even if it names a known kind.
    QCOMPARE(WsClient::code(c.request(obj("{\"op\":\"subscribe\", \"events\":[\"weather\"]}"))),
             QString("out_of_range"));
    QCOMPARE(WsClient::code(c.request(obj("{\"op\":\"subscribe\", \"events\":\"changed\"}"))),
             QString("malformed"));
    const QJsonObject sub =
        c.request(obj("{\"op\":\"subscribe\", \"events\":[\"changed\"]}")).value("result").toObject();
    QCOMPARE(sub.value("events").toArray(), QJsonArray{"changed"});
    // Four pushes of different kinds follow, the catalogue last. Messages on one connection arrive
    // in order, so once the catalogue event is there, anything sent before it has arrived too, and
    // no waiting time is needed.
    rig.backend.setState(1, "paint.red_gain", {Confirmation::Pending, {}, "queued"});
    rig.backend.setLink({false, 1, {}, {}, {}, {}, {}});
    rig.backend.change(1, "paint.red_gain", Value(3), Origin::Operator);
    emit rig.backend.catalogueChanged();
    QVERIFY(!c.nextEvent("catalogue").isEmpty());
    // Just "changed" is left in the inbox: the state and link events were not sent to this client.
    QCOMPARE(c.inbox.size(), 1);
    QCOMPARE(c.inbox.first().value("event"), QJsonValue("changed"));
}

// Runs the tests with a QCoreApplication, which gives the sockets an event loop without needing a
// display. The moc file is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestApiWebSocket)
#include "test_api_websocket.moc"
