// The tablet page's HTTP front against raw sockets and real WebSocket clients on the loopback.
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "WsClient.h"
#include "api/AccessTokens.h"
#include "api/PageServer.h"
#include "api/WebSocketServer.h"
#include "support/FakeControlBackend.h"

using namespace orvex;
using namespace orvex::api;
using orvex::test::WsClient;

namespace {

// Sets up both servers for one test. Members are destroyed in reverse order, and that order
// matters: the page front goes first because it was built on a reference to the WebSocket server,
// then the server, then the tokens and the backend it was given, and last the directory that holds
// the token file.
struct Rig {
    explicit Rig(PageLimits limits = {}, WebSocketOptions o = {})
        : tokens(dir.filePath(QStringLiteral("tokens"))) {
        tokens.ensure();
        // This overwrites whatever address the caller put in the options, so a test can vary the
        // other options but not the loopback.
        o.address = QHostAddress(QHostAddress::LocalHost);
        webSocket = std::make_unique<WebSocketServer>(backend, &tokens, o);
        page = std::make_unique<PageServer>(*webSocket, limits);
        QString error;
        // Port 0 lets the system pick a free port, which port() then reports. A QVERIFY here would
        // only return from the constructor and let the test go on without a listening server, so a
        // failure ends the run.
        if (!page->listen(QHostAddress(QHostAddress::LocalHost), 0, &error))
            qFatal("%s", qPrintable(error));
    }
    quint16 port() const { return page->port(); }

    QTemporaryDir dir;
    test::FakeControlBackend backend;
    AccessTokens tokens;
    std::unique_ptr<WebSocketServer> webSocket;
    std::unique_ptr<PageServer> page;
};

// A raw connection: what it sent and everything the server answered until it closed.
struct Raw {
    // The outcome of the wait is not checked. A connection that failed shows up later as an empty
    // answer, which statusOf() turns into 0.
    explicit Raw(quint16 port) {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        socket.waitForConnected(3000);
    }
    // Only useful for requests after which the server closes the connection; one that stays open
    // costs the whole timeout.
    QByteArray exchange(const QByteArray& bytes, int timeoutMs = 5000) {
        socket.write(bytes);
        return rest(timeoutMs);
    }
    // qWaitFor runs the event loop, so servers living in this thread can work while the client
    // waits. Running out of time is not reported: the caller gets the bytes that came so far.
    QByteArray rest(int timeoutMs = 5000) {
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
        return answer + socket.readAll();
    }
    QTcpSocket socket;
};

// Takes the second word of the status line: "HTTP/1.1 404 Not Found" gives 404. An empty answer
// gives 0, which matches no expected status.
int statusOf(const QByteArray& response) {
    return response.split(' ').value(1).toInt();
}

// Returns the first header of that name, compared without regard to case, or an empty array if
// there is none. Only the part before the blank line is searched, so text in the body cannot pass
// for a header.
QByteArray header(const QByteArray& response, const QByteArray& name) {
    for (const QByteArray& line : response.left(response.indexOf("\r\n\r\n")).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The status line has no colon and is skipped here. Splitting at the first colon keeps
        // later ones in the value, and trimmed() also drops the carriage return left over from
        // splitting at line feeds.
        if (colon > 0 && line.left(colon).toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray bodyOf(const QByteArray& response) {
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

}  // namespace

class TestPageServer : public QObject {
    Q_OBJECT
private slots:
    void request_getsOnlyThePagesOwnFiles_data();
    void request_getsOnlyThePagesOwnFiles();
    void everyAnswer_carriesTheStrictHeaders();
    void upgrade_isHandedToTheWebSocketServer_withItsOriginRuleAndLimits();
    void slowAndFloodingClients_neverKeepThePageAway();
    void oversizedHead_isRefused();
    void addresses_followTheListeningAddress();
};

// Targets are expected to be matched as sent. "/./page.js", "//page.js" and the encoded forms must
// give 404 and not be tidied up into a path that exists.
void TestPageServer::request_getsOnlyThePagesOwnFiles_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray js = "text/javascript; charset=utf-8";
    const QByteArray plain = "text/plain; charset=utf-8";
    const auto get = [](const char* target) {
        return QByteArray("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("the page") << get("/") << 200 << html;
    // The query does not take part in the choice of the file: this is the same page as "/".
    QTest::newRow("with a query") << get("/?camera=2") << 200 << html;
    QTest::newRow("script") << get("/page.js") << 200 << js;
    QTest::newRow("style") << get("/page.css") << 200 << QByteArray("text/css; charset=utf-8");
    QTest::newRow("icon") << get("/icon.svg") << 200 << QByteArray("image/svg+xml");
    QTest::newRow("HEAD") << QByteArray("HEAD /page.js HTTP/1.1\r\n\r\n") << 200 << js;
    QTest::newRow("up a level") << get("/../") << 404 << plain;
    QTest::newRow("up and into a file") << get("/../../etc/passwd") << 404 << plain;
    QTest::newRow("encoded dots") << get("/%2e%2e/%2e%2e/etc/passwd") << 404 << plain;
    QTest::newRow("encoded slash") << get("/..%2f..%2fetc%2fpasswd") << 404 << plain;
    QTest::newRow("double slash") << get("//page.js") << 404 << plain;
    QTest::newRow("dot segment") << get("/./page.js") << 404 << plain;
    QTest::newRow("trailing slash") << get("/page.js/") << 404 << plain;
    // Qt names compiled-in resources by paths beginning with ":/"; such a name must not work as a
    // URL.
    QTest::newRow("resource path") << get("/:/orvex/page/page.js") << 404 << plain;
    QTest::newRow("not ours") << get("/index.html") << 404 << plain;
    QTest::newRow("favicon") << get("/favicon.ico") << 404 << plain;
    QTest::newRow("absolute form") << get("http://127.0.0.1/") << 404 << plain;
    // The path exists here, so it is the method that is refused: 405 and not 404.
    QTest::newRow("POST") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi") << 405
                          << plain;
    QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << 400 << plain;
    QTest::newRow("HTTP/2 line") << QByteArray("GET / HTTP/2\r\n\r\n") << 400 << plain;
}

void TestPageServer::request_getsOnlyThePagesOwnFiles() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    Rig rig;
    Raw raw(rig.port());
    const QByteArray response = raw.exchange(request);
    QCOMPARE(statusOf(response), status);
    QCOMPARE(header(response, "Content-Type"), type);
    const QByteArray body = bodyOf(response);
    // A HEAD answer states the length a GET would have. That length is taken from /page.js, the
    // target of the one HEAD row, so a HEAD row for another file needs a change here. Elsewhere
    // the stated length must equal the bytes that arrived.
    QCOMPARE(
        header(response, "Content-Length").toInt(),
        request.startsWith("HEAD") ? LoadPageFiles().value("/page.js").body.size() : body.size());
    // The key is cut out of the request line: "GET /?camera=2 HTTP/1.1" gives "/?camera=2" and
    // then "/".
    if (status == 200 && !request.startsWith("HEAD"))
        QCOMPARE(body, LoadPageFiles().value(request.split(' ').value(1).split('?').value(0)).body);
    if (status == 404)
        QCOMPARE(body, QByteArray("Not Found\n"));  // and nothing else
}

void TestPageServer::everyAnswer_carriesTheStrictHeaders() {
    Rig rig;
    // Two files and one unknown path, so the headers are checked on a 404 as well.
    for (const QByteArray& target : {QByteArray("/"), QByteArray("/page.js"), QByteArray("/x")}) {
        Raw raw(rig.port());
        const QByteArray r = raw.exchange("GET " + target + " HTTP/1.1\r\n\r\n");
        const QByteArray csp = header(r, "Content-Security-Policy");
        QVERIFY2(csp.startsWith("default-src 'none'"), csp.constData());
        for (const char* directive : {"script-src 'self'", "style-src 'self'", "connect-src 'self'",
                                      "frame-ancestors 'none'"})
            QVERIFY2(csp.contains(directive), directive);
        // Rules out 'unsafe-inline' and 'unsafe-eval' in whichever directive they might turn up.
        QVERIFY(!csp.contains("unsafe"));
        QCOMPARE(header(r, "X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(header(r, "Referrer-Policy"), QByteArray("no-referrer"));
        // Raw::rest() depends on this too, as it reads until the server closes.
        QCOMPARE(header(r, "Connection"), QByteArray("close"));
    }
    // The page's own files name nothing outside the panel and nothing inline.
    const QByteArray html = LoadPageFiles().value("/").body;
    QVERIFY(!html.isEmpty());
    QVERIFY(!html.contains("http:") && !html.contains("https:") && !html.contains("style="));
    // Matches a script tag without attributes only; one that loads its code through src is
    // allowed.
    QVERIFY(!html.contains("<script>"));
}

void TestPageServer::upgrade_isHandedToTheWebSocketServer_withItsOriginRuleAndLimits() {
    WebSocketOptions o;
    o.maxClients = 2;
    Rig rig({}, o);
    // The front does the listening, and the WebSocket server reports the same port as its own.
    QCOMPARE(rig.webSocket->port(), rig.port());

    // The page's own origin and a program without one are served through the front.
    WsClient own(QStringLiteral("http://127.0.0.1:%1").arg(rig.port()));
    QVERIFY(own.open(rig.port()));
    QVERIFY(own.request({{"op", "list"}}).contains(QStringLiteral("result")));
    WsClient program;
    QVERIFY(program.open(rig.port()));
    QVERIFY(program.request({{"op", "set"}, {"values", QJsonObject{{"paint.red_gain", 12}}}})
                .contains(QStringLiteral("result")));
    QCOMPARE(rig.backend.sets.size(), 1);

    // The WebSocket server's limit holds for handed connections.
    WsClient third;
    // The result of open() is left aside, since the server may close at once. What counts is the
    // close and the error code in the first message.
    third.open(rig.port());
    QVERIFY(QTest::qWaitFor([&] { return third.closed; }, 3000));
    QCOMPARE(WsClient::code(third.inbox.value(0)), QStringLiteral("too_many_clients"));

    // Another site's page is refused at the handshake, as on the WebSocket server's own port.
    program.socket.close();
    // One of the two places has to be free before the next step, or the client limit could be what
    // turns the foreign page away.
    QVERIFY(QTest::qWaitFor([&] { return rig.webSocket->clientCount() == 1; }, 3000));
    Raw foreign(rig.port());
    // Written by hand to set a foreign Origin. The rest of the handshake is complete, which leaves
    // the origin as the ground for the 403.
    const QByteArray answer = foreign.exchange(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
        "Origin: http://evil.example\r\n\r\n");
    QCOMPARE(statusOf(answer), 403);
    QCOMPARE(rig.webSocket->clientCount(), 1);

    // The servers go while clients are connected, the front first as the host does.
    rig.page.reset();
    rig.webSocket.reset();
    QVERIFY(QTest::qWaitFor([&] { return own.closed; }, 3000));
}

void TestPageServer::slowAndFloodingClients_neverKeepThePageAway() {
    PageLimits limits;
    limits.maxOpenRequests = 4;
    limits.headTimeoutMs = 300;
    Rig rig(limits);
    // A client that sends half a request is answered 408 and closed.
    Raw slow(rig.port());
    slow.socket.write("GET / HTTP/1.1\r\n");
    // The blank line that ends the head never comes, so the answer is due after the 300 ms set
    // above, well inside the 5 s that rest() waits.
    QCOMPARE(statusOf(slow.rest()), 408);
    // Idle connections beyond the limit push out the oldest; a tablet's request still gets in.
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(std::make_unique<Raw>(rig.port()));
    // Ten connections against a limit of four: the count can only come down to four if earlier
    // ones are dropped.
    QVERIFY(
        QTest::qWaitFor([&] { return rig.page->openRequests() == limits.maxOpenRequests; }, 3000));
    Raw tablet(rig.port());
    QCOMPARE(statusOf(tablet.exchange("GET / HTTP/1.1\r\n\r\n")), 200);
    QVERIFY(QTest::qWaitFor(
        [&] { return idle.front()->socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

void TestPageServer::oversizedHead_isRefused() {
    Rig rig;
    Raw raw(rig.port());
    // The head has no closing blank line. The server must answer 431 on size alone, without
    // waiting for the end or for the head timeout, which would give 408.
    const QByteArray head = "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(9000, 'a');
    QCOMPARE(statusOf(raw.exchange(head)), 431);
}

void TestPageServer::addresses_followTheListeningAddress() {
    QCOMPARE(PageAddresses(QHostAddress(QHostAddress::LocalHost), 9460),
             QStringList{QStringLiteral("http://127.0.0.1:9460/")});
    // Any stands for this machine's own addresses, which differ from one machine to the next. The
    // test therefore checks the form of each URL and not a fixed list, and needs at least one
    // address to be present.
    const QStringList network = PageAddresses(QHostAddress(QHostAddress::Any), 9460);
    QVERIFY(!network.isEmpty());
    for (const QString& a : network) {
        const QUrl url(a);
        QCOMPARE(url.port(), 9460);
        // The host has to be a literal IP address; a name would parse to a null QHostAddress.
        QVERIFY2(!QHostAddress(url.host()).isNull(), qPrintable(a));
    }
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPageServer)
#include "test_page_server.moc"
