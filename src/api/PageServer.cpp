/*
 * Serves the panel's few web pages over HTTP and passes WebSocket upgrades arriving on the same
 * port to the WebSocket server. An accepted socket waits in open_ until its request head is
 * complete, under a size limit, a time limit and a limit on how many may wait. The head then
 * becomes an answer by a plain function that touches no socket, and the answer becomes bytes by
 * another. Each connection gets one answer and is closed, or leaves open_ unanswered when it is
 * handed over. Membership in open_ decides whether this class may still act on a socket.
 */
#include "api/PageServer.h"

#include <QFile>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "api/PeerAddress.h"
#include "api/WebSocketServer.h"

namespace orvex::api {

// The first column is compared with the request path exactly, so a new page file needs its own row
// here. The type must be right, as the nosniff header stops browsers from guessing another.
const PageFile kPageFiles[] = {
    {"/", ":/orvex/page/index.html", "text/html; charset=utf-8"},
    {"/page.css", ":/orvex/page/page.css", "text/css; charset=utf-8"},
    {"/page.js", ":/orvex/page/page.js", "text/javascript; charset=utf-8"},
    {"/icon.svg", ":/orvex/page/icon.svg", "image/svg+xml"},
};
const int kPageFileCount = sizeof(kPageFiles) / sizeof(kPageFiles[0]);

namespace {

// Scripts, styles, pictures and the WebSocket from the panel itself; nothing inline, nothing
// from elsewhere, no frames, no forms.
constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A status without a case goes out as "Error", both in the status line and as the text of the
// error body, so a new status needs a case here.
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

PageAnswer error(int status) {
    PageAnswer a;
    a.status = status;
    a.type = "text/plain; charset=utf-8";
    a.body = reasonOf(status) + '\n';
    return a;
}

// The value of a header, the first of that name; empty when absent.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name) {
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

}  // namespace

// Reads the contents into memory once, so requests never touch the resources. A file that can't be
// opened is left out and its path is later answered with 404.
QHash<QByteArray, PageContent> LoadPageFiles() {
    QHash<QByteArray, PageContent> files;
    for (const PageFile& f : kPageFiles) {
        QFile file(QLatin1String(f.resource));
        if (file.open(QIODevice::ReadOnly))
            files.insert(f.path, PageContent{f.type, file.readAll()});
    }
    return files;
}

// Splits at '\n' and lets trimmed() take the '\r' off. The request line must have exactly three
// parts: "GET /page.css?v=2 HTTP/1.1" looks up "/page.css", while a doubled space makes four parts
// and gives 400.
PageAnswer AnswerPageRequest(const QByteArray& head, const QHash<QByteArray, PageContent>& files) {
    const QList<QByteArray> lines = head.trimmed().split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || !request.at(2).startsWith("HTTP/1."))
        return error(400);
    const QByteArray& method = request.at(0);
    if (method != "GET" && method != "HEAD")
        return error(405);
    // Tested before the path is looked at, so an upgrade is accepted on any path, but only with
    // GET.
    if (method == "GET" && headerValue(lines, "upgrade").toLower().contains("websocket")) {
        PageAnswer a;
        a.upgrade = true;
        return a;
    }
    // The path as sent, without its query, compared whole: "/../", "/%2e%2e/" and "//" are
    // simply not among the page's files.
    QByteArray path = request.at(1);
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    const auto it = files.constFind(path);
    if (it == files.constEnd())
        return error(404);
    PageAnswer a;
    a.status = 200;
    a.type = it->type;
    a.body = it->body;
    return a;
}

// Content-Length counts the body even when headOnly leaves it out, so HEAD reports the size GET
// would send. A 404 has the body "Not Found" and a newline, hence a length of 10.
QByteArray PageResponse(const PageAnswer& answer, bool headOnly) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status) + "\r\n";
    out += "Content-Type: " + answer.type + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += QByteArray("Content-Security-Policy: ") + kContentSecurityPolicy + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    out += "Cache-Control: no-store\r\n";
    if (answer.status == 405)
        out += "Allow: GET, HEAD\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly)
        out += answer.body;
    return out;
}

PageServer::PageServer(WebSocketServer& webSocket, PageLimits limits, QObject* parent)
    : QObject(parent), webSocket_(webSocket), files_(LoadPageFiles()), limits_(limits) {}

PageServer::~PageServer() {
    const auto sockets = open_;
    for (QTcpSocket* s : sockets) {
        // Disconnected first, because abort() emits disconnected and would otherwise call finish()
        // on an object being destroyed.
        s->disconnect(this);
        s->abort();
    }
}

bool PageServer::listen(const QHostAddress& address, quint16 port, QString* error) {
    servers_.clear();
    // The loopback is both 127.0.0.1 and ::1 (where the machine has it), on one port.
    for (const QHostAddress& at : ListenAddresses(address)) {
        auto server = std::make_unique<QTcpServer>();
        QTcpServer* raw = server.get();
        // A socket we listen on never goes through a proxy of the environment (asking for
        // one would also hold up the start for the system's proxy lookup).
        raw->setProxy(QNetworkProxy::NoProxy);
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { onNewConnection(*raw); });
        // The first address gets the requested port and later ones reuse the port it really got:
        // with port 0, if the first is given 50123, the next also tries 50123. Only a failure
        // before any server listens is an error; a later address that fails is skipped.
        if (!server->listen(at, servers_.empty() ? port : servers_.front()->serverPort())) {
            if (!servers_.empty())
                continue;
            if (error)
                *error = QStringLiteral("WebSocket server on %1 port %2: %3")
                             .arg(at.toString())
                             .arg(port)
                             .arg(server->errorString());
            return false;
        }
        servers_.push_back(std::move(server));
    }
    // Comes after the loop because the real port is known only then, which matters when 0 was
    // requested.
    webSocket_.serveHandedConnections(servers_.front()->serverPort());
    return true;
}

quint16 PageServer::port() const {
    return servers_.empty() ? 0 : servers_.front()->serverPort();
}

void PageServer::onNewConnection(QTcpServer& server) {
    while (server.hasPendingConnections()) {
        QTcpSocket* socket = server.nextPendingConnection();
        // Room is made by dropping the connection that has waited longest, not by refusing the new
        // one. Upgraded sockets have left open_ and don't count. With its signals cut off,
        // finish() won't run for the dropped socket, so it is deleted here.
        while (open_.size() >= limits_.maxOpenRequests) {
            QTcpSocket* oldest = open_.takeFirst();
            oldest->disconnect(this);
            oldest->abort();
            oldest->deleteLater();
        }
        open_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        auto* timer = new QTimer(socket);
        timer->setObjectName(QStringLiteral("headTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (!open_.contains(socket))
                return;
            socket->write(PageResponse(error(408), false));
            finish(socket);
        });
        // Started once and not renewed when data arrives, so a head sent byte by byte still has to
        // be complete within this time.
        timer->start(limits_.headTimeoutMs);
        // Data that came in before readyRead was connected may not be signalled again, so it is
        // looked at now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void PageServer::onReadyRead(QTcpSocket* socket) {
    if (!open_.contains(socket))
        return;
    // Peeked, not read: an upgrade goes to the WebSocket server with its request still unread.
    const QByteArray seen = socket->peek(limits_.maxHeadBytes + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    // Without the blank line the head is incomplete and the next readyRead looks again from its
    // start. The one byte peeked beyond the limit tells full from too long: with a limit of 8192,
    // seeing 8193 bytes and no end gives 431.
    if (end < 0) {
        if (seen.size() > limits_.maxHeadBytes) {
            socket->write(PageResponse(error(431), false));
            finish(socket);
        }
        return;
    }
    const QByteArray head = seen.left(end);
    const PageAnswer answer = AnswerPageRequest(head, files_);
    if (answer.upgrade) {
        // Every tie is cut before the handover: out of open_ the socket can't be dropped for a
        // newer one, and without the timer no 408 is written into the WebSocket stream.
        open_.removeOne(socket);
        socket->disconnect(this);
        delete socket->findChild<QTimer*>(QStringLiteral("headTimer"));
        // From now on the WebSocket side owns it, as it owns the connections it accepts.
        socket->setParent(nullptr);
        webSocket_.handleConnection(socket);
        return;
    }
    socket->write(PageResponse(answer, head.startsWith("HEAD ")));
    finish(socket);
}

void PageServer::finish(QTcpSocket* socket) {
    // An answer, the timeout and a disconnect by the peer all end here; the removal lets only the
    // first of them go on.
    if (!open_.removeOne(socket))
        return;
    socket->disconnect(this);
    delete socket->findChild<QTimer*>(QStringLiteral("headTimer"));
    // Sends what was written, then closes; the socket goes when it is closed.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // When the peer had already disconnected, the signal connected above won't come again, so the
    // deletion is asked for directly.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

QStringList PageAddresses(const QHostAddress& address, quint16 port) {
    const auto url = [port](const QString& host) {
        return QStringLiteral("http://%1:%2/").arg(host).arg(port);
    };
    if (address.isLoopback())
        return {url(address.toString())};
    QStringList out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal())
                out << url(a.toString());
        }
    }
    if (out.isEmpty())
        out << url(QStringLiteral("127.0.0.1"));
    return out;
}

}  // namespace orvex::api
