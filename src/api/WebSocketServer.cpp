/*
 * Serves the control API as JSON text messages over WebSockets, on ports it opens itself or on TCP
 * connections handed to it. A new socket arrives in adopt, which applies the origin rule, the
 * client limits and the lockout after failed tokens, and then enters it in clients_. Its messages
 * run through onMessage, which handles the rate limit and authentication itself and passes the
 * rest to the RequestHandler; the handler's events go out through push. An admitted client leaves
 * the table through drop, so loops that may close sockets work on a copy. All timing uses clock_,
 * in milliseconds since construction.
 */
#include "api/WebSocketServer.h"

#include <QJsonDocument>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include "api/PeerAddress.h"

namespace orvex::api {

namespace {

// Beyond this Qt itself closes the connection; between the request limit and this, the client
// gets a too_large reply and stays connected.
constexpr qint64 kHardMessageBytes = 4 * kMaxMessageBytes;
// A refused client has this long to answer the close before its connection is cut.
constexpr int kCloseGraceMs = 1000;
// Qt gives up on a peer that has connected but not completed the WebSocket handshake within this
// time.
constexpr int kHandshakeTimeoutMs = 5000;

Failure fail(ErrorCode code, const QString& message) {
    return Failure{code, message};
}

// sendTextMessage takes a QString, so the UTF-8 bytes of the JSON document are turned back into
// one.
QString compact(const QJsonObject& message) {
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

}  // namespace

// What the server knows about one admitted connection. The table holds it by shared pointer, so a
// copy of the table keeps it alive after drop() has removed the entry.
struct WebSocketServer::Client {
    QWebSocket* socket = nullptr;
    // In the form AddressKey gives, which is also the key of the failure table and the value the
    // limit per address compares.
    QString address;
    bool trusted = false;  // on the loopback while it is trusted: no token, never locked out
    ClientState state;
    // Kept as a fraction, because a few milliseconds often refill less than one whole message.
    double allowance = 0;  // messages the client may still send now
    qint64 lastRefill = 0;
    qint64 lastHeard = 0;  // any message or pong
};

// Nothing is opened yet: listen() or serveHandedConnections() does that. The tokens may be null,
// in which case no token is accepted.
WebSocketServer::WebSocketServer(ControlBackend& backend, const AccessTokens* tokens,
                                 WebSocketOptions options, QObject* parent)
    : QObject(parent),
      backend_(backend),
      tokens_(tokens),
      options_(std::move(options)),
      handler_(backend) {
    clock_.start();
    pingTimer_.setInterval(options_.pingIntervalMs);
    connect(&pingTimer_, &QTimer::timeout, this, &WebSocketServer::pingAll);
    connect(&handler_, &RequestHandler::pushed, this, &WebSocketServer::push);
}

// Clients are dropped while the members that drop() works on still exist.
WebSocketServer::~WebSocketServer() {
    close();
}

// The same set-up serves listening servers and the one that only upgrades handed connections, so
// both apply the origin rule during the handshake and deliver their sockets to adopt().
std::unique_ptr<QWebSocketServer> WebSocketServer::makeServer() {
    auto server = std::make_unique<QWebSocketServer>(QStringLiteral("orvex-control"),
                                                     QWebSocketServer::NonSecureMode);
    server->setHandshakeTimeout(kHandshakeTimeoutMs);
    // A socket we listen on never goes through a proxy of the environment (asking for
    // one would also hold up the start for the system's proxy lookup).
    server->setProxy(QNetworkProxy::NoProxy);
    // Qt reads the verdict as soon as the signal returns, so it must be given inside this handler.
    connect(server.get(), &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* auth) {
                auth->setAllowed(isOwnOrigin(auth->origin()));
            });
    // The lambda keeps a plain pointer. That holds because the connection ends with the server
    // that sends the signal.
    QWebSocketServer* raw = server.get();
    connect(raw, &QWebSocketServer::newConnection, this, [this, raw] { onNewConnection(raw); });
    return server;
}

// Starts afresh each time: clients and servers of an earlier call are closed first. The result
// depends on the first address; failures on later ones are passed over.
bool WebSocketServer::listen(QString* error) {
    close();
    const QList<QHostAddress> addresses = ListenAddresses(options_.address);
    for (const QHostAddress& address : addresses) {
        auto server = makeServer();
        // The other loopback takes the port the first one got.
        const quint16 port = servers_.empty() ? options_.port : servers_.front()->serverPort();
        if (server->listen(address, port)) {
            servers_.push_back(std::move(server));
            continue;
        }
        // With no server open yet, this was the first address, and without it there is nothing to
        // serve.
        if (servers_.empty()) {
            if (error)
                *error = QStringLiteral("WebSocket server on %1 port %2: %3")
                             .arg(address.toString())
                             .arg(options_.port)
                             .arg(server->errorString());
            return false;
        }
        // A machine without IPv6 has no ::1; 127.0.0.1 serves alone.
    }
    return true;
}

// Leaves the failure table alone, so an address that is locked out stays so when the server
// listens again.
void WebSocketServer::close() {
    // A copy of the keys, since drop() removes entries from the table.
    const auto sockets = clients_.keys();
    for (QWebSocket* s : sockets)
        drop(s);
    for (auto& server : servers_)
        server->close();
    servers_.clear();
    upgrader_.reset();
    handedPort_ = 0;
    pingTimer_.stop();
}

// A handed port counts as listening although no server here has it open; the connections then come
// through handleConnection().
bool WebSocketServer::isListening() const {
    return handedPort_ || (!servers_.empty() && servers_.front()->isListening());
}

quint16 WebSocketServer::port() const {
    if (handedPort_)
        return handedPort_;
    return servers_.empty() ? 0 : servers_.front()->serverPort();
}

bool WebSocketServer::isOwnOrigin(const QString& origin, quint16 port) const {
    // Programs other than browsers usually send no origin, and the rule concerns web pages only.
    if (origin.isEmpty())
        return true;
    // Port 0 stands for the server's own: the real one while listening, the configured one before
    // that.
    if (port == 0)
        port = isListening() ? this->port() : options_.port;
    const QUrl url(origin);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    // An origin leaves out the default port of its scheme, so 80 or 443 is filled in before
    // comparing.
    if (url.port(url.scheme() == QLatin1String("https") ? 443 : 80) != port)
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    if (PlainAddress(address).isLoopback())
        return true;
    // A server bound to the loopback cannot have served a page from a network address, so the
    // machine's other addresses do not count.
    if (PlainAddress(options_.address).isLoopback())
        return false;
    // The addresses are read anew each time, so a changed network set-up is taken into account.
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (AddressKey(own) == AddressKey(address))
            return true;
    return false;
}

// Several sockets may be waiting by the time the signal is handled, so the queue is emptied.
void WebSocketServer::onNewConnection(QWebSocketServer* server) {
    while (server->hasPendingConnections())
        adopt(server->nextPendingConnection());
}

// close() clears both the upgrader and the handed port, so they have to be set after it.
void WebSocketServer::serveHandedConnections(quint16 port) {
    close();
    upgrader_ = makeServer();
    handedPort_ = port;
}

// Once the handshake is done, the upgrader announces the socket through newConnection, and it
// takes the same path through adopt() as any other.
void WebSocketServer::handleConnection(QTcpSocket* socket) {
    if (!upgrader_)
        upgrader_ = makeServer();
    upgrader_->handleConnection(socket);
}

// An empty Outcome admits the socket. With maxClients 10 and loopbackSlots 2, a remote peer is
// refused once 8 clients are connected, whoever they are, while a loopback peer is admitted up to
// the tenth.
Outcome WebSocketServer::admission(const QWebSocket& socket) const {
    if (clientCount() >= options_.maxClients)
        return fail(ErrorCode::TooManyClients,
                    QStringLiteral("the panel serves at most %1 clients at once")
                        .arg(options_.maxClients));
    // Loopback peers leave here, so the limit per address does not apply to them.
    if (IsLoopbackPeer(socket.peerAddress()))
        return std::nullopt;
    if (clientCount() >= options_.maxClients - options_.loopbackSlots)
        return fail(ErrorCode::TooManyClients,
                    QStringLiteral("the panel serves at most %1 clients from other machines; "
                                   "the other %2 slots are kept for this one")
                        .arg(options_.maxClients - options_.loopbackSlots)
                        .arg(options_.loopbackSlots));
    const QString address = AddressKey(socket.peerAddress());
    // Each comparison adds 1 or 0. The new socket is not in the table yet, so the test below must
    // refuse on equality.
    int fromThere = 0;
    for (const auto& c : clients_)
        fromThere += c->address == address;
    if (fromThere >= options_.maxClientsPerAddress)
        return fail(ErrorCode::TooManyClients,
                    QStringLiteral("at most %1 connections from one address (%2)")
                        .arg(options_.maxClientsPerAddress)
                        .arg(address));
    return std::nullopt;
}

// The reply is sent before the close, so the client learns the error code as well as the close
// reason. Its id is null because no request is being answered.
void WebSocketServer::refuse(QWebSocket* socket, const Failure& failure) {
    socket->sendTextMessage(compact(ErrorReply(QJsonValue::Null, failure)));
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, failure.message);
    // A peer that never answers the close loses the connection all the same.
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
    // A socket that was never admitted has no drop() waiting for it and must delete itself; an
    // admitted one leaves the table through its own disconnected handler.
    if (!clients_.contains(socket))
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
}

void WebSocketServer::adopt(QWebSocket* socket) {
    // Pending sockets belong to the QWebSocketServer that made them and would be deleted with it;
    // from here on this object owns them.
    socket->setParent(this);
    // Both limits are set because a message may come as one large frame or as many small ones.
    socket->setMaxAllowedIncomingMessageSize(kHardMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kHardMessageBytes);
    // Connections handed over from elsewhere have not met the origin rule yet; the port is
    // the one the page was served from.
    if (!isOwnOrigin(socket->origin(), socket->localPort())) {
        refuse(socket, fail(ErrorCode::NotAllowed,
                            QStringLiteral("pages from other sites may not drive the panel")));
        return;
    }
    if (const Outcome refused = admission(*socket)) {
        refuse(socket, *refused);
        return;
    }
    auto client = std::make_shared<Client>();
    client->socket = socket;
    client->address = AddressKey(socket->peerAddress());
    // Decided once, for the life of the connection.
    client->trusted = options_.loopbackTrusted && IsLoopbackPeer(socket->peerAddress());
    if (!client->trusted) {
        // The wait is rounded up to whole seconds: 1 ms reads as 1 s, 1500 ms as 2 s, so the
        // message cannot say 0 s.
        if (const qint64 wait = authBlockedFor(client->address)) {
            refuse(socket,
                   fail(ErrorCode::TooFast,
                        QStringLiteral("too many failed authentications from %1; try again in %2 s")
                            .arg(client->address)
                            .arg((wait + 999) / 1000)));
            return;
        }
    }
    // Starting full lets a client send a whole second's worth of messages at once.
    client->allowance = options_.messagesPerSecond;
    client->lastRefill = client->lastHeard = clock_.elapsed();
    if (client->trusted)
        client->state.level = AccessLevel::Control;
    clients_.insert(socket, client);
    // The handlers below keep a plain pointer; drop() disconnects them when it removes the entry
    // that owns the client.
    Client* c = client.get();
    connect(socket, &QWebSocket::textMessageReceived, this, [this, c](const QString& text) {
        c->lastHeard = clock_.elapsed();
        onMessage(*c, text);
    });
    // Answered, not cut off. The id is null, since a binary message is not parsed.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, c](const QByteArray&) {
        c->lastHeard = clock_.elapsed();
        reply(*c, ErrorReply(QJsonValue::Null,
                             fail(ErrorCode::Malformed, QStringLiteral("text messages only"))));
    });
    connect(socket, &QWebSocket::pong, this, [this, c] { c->lastHeard = clock_.elapsed(); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    // The timer runs only while there are clients; pingAll() stops it when the table is empty.
    if (!pingTimer_.isActive())
        pingTimer_.start();
    emit clientCountChanged(clientCount());
    // A browser cannot set headers, so a token may come in the address: ws://host:port/?token=
    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"));
    // A wrong token in the address ends the connection, whereas a wrong one in an auth message
    // gets an error reply and the client may try again.
    if (!token.isEmpty()) {
        if (const Outcome refused = authenticate(*c, token)) {
            refuse(socket, *refused);
            return;
        }
    }
    // Trusted clients and those with a good token in the address already have a level, so no
    // deadline is set for them.
    if (c->state.level == AccessLevel::None) {
        const int limit = options_.authTimeoutMs;
        QTimer::singleShot(limit, socket, [this, socket, limit] {
            // By now the client may have left or authenticated, so the table is asked again
            // instead of using c.
            const auto it = clients_.constFind(socket);
            if (it != clients_.constEnd() && (*it)->state.level == AccessLevel::None)
                refuse(socket, fail(ErrorCode::NotAllowed,
                                    QStringLiteral("no token within %1 s").arg(limit / 1000.0)));
        });
    }
}

// Any message or pong renews lastHeard, so an idle client that answers pings stays. With pings
// every 10 s and a limit of 25 s, a client last heard at 0 is pinged at 10 and 20 s and dropped at
// 30 s. The limit has to exceed the interval, or idle clients are cut between pongs.
void WebSocketServer::pingAll() {
    const qint64 now = clock_.elapsed();
    const auto all = clients_;  // drop() changes the table
    for (const auto& client : all) {
        if (now - client->lastHeard > options_.silentLimitMs)
            drop(client->socket);
        else
            client->socket->ping();
    }
    if (clients_.isEmpty())
        pingTimer_.stop();
}

void WebSocketServer::onMessage(Client& client, const QString& text) {
    const qint64 now = clock_.elapsed();
    const double rate = options_.messagesPerSecond;
    // The allowance refills with time up to one second's worth. At 20 messages a second, 50 ms add
    // 1, and after a long pause it is still 20.
    client.allowance = std::min(rate, client.allowance + (now - client.lastRefill) * rate / 1000.0);
    client.lastRefill = now;
    auto parsed = ParseRequest(text.toUtf8());
    if (auto* rejected = std::get_if<RejectedRequest>(&parsed)) {
        reply(client, ErrorReply(rejected->id, rejected->failure));
        return;
    }
    const Request& request = std::get<Request>(parsed);
    // The rate limit after reading the id, so a client can tell which requests were refused.
    if (client.allowance < 1.0) {
        reply(client,
              ErrorReply(request.id,
                         fail(ErrorCode::TooFast, QStringLiteral("at most %1 messages a second")
                                                      .arg(options_.messagesPerSecond))));
        return;
    }
    // A refused message costs nothing, so a client that sent too fast recovers as time passes.
    client.allowance -= 1.0;
    // Handled before the level test, since this is how a client gets its level; one that already
    // has a level may send it again to raise it.
    if (request.op == QLatin1String("auth")) {
        const QJsonValue token = request.body.value(QStringLiteral("token"));
        if (!token.isString()) {
            reply(client, ErrorReply(request.id, fail(ErrorCode::Malformed,
                                                      QStringLiteral("auth needs \"token\""))));
            return;
        }
        // The reply gives the level the client now has, which may be above the token's own: a
        // control client sending an observe token is told "control".
        if (const Outcome refused = authenticate(client, token.toString()))
            reply(client, ErrorReply(request.id, *refused));
        else
            reply(client, ResultReply(request.id, {{QStringLiteral("level"),
                                                    LevelName(client.state.level)}}));
        return;
    }
    // Past this point the client has at least Observe; what that level permits is the handler's to
    // decide.
    if (client.state.level == AccessLevel::None) {
        reply(client,
              ErrorReply(request.id, fail(ErrorCode::NotAllowed,
                                          QStringLiteral("authenticate first: {\"op\": \"auth\", "
                                                         "\"token\": ...}"))));
        return;
    }
    // The client's state is passed along because subscribe and unsubscribe change it, and push()
    // reads it.
    reply(client, handler_.execute(request, client.state));
}

// Raises the client's level if the token is known; an empty Outcome means success. Taking the
// higher of two levels relies on AccessLevel being declared from None up to Control.
Outcome WebSocketServer::authenticate(Client& client, const QString& token) {
    // A trusted client needs no token: a stale one it still sends is refused, but counts
    // against no one.
    if (!client.trusted) {
        // During a lockout even a right token is refused, and the attempt is not counted, so
        // trying again does not prolong the wait.
        if (const qint64 wait = authBlockedFor(client.address))
            return fail(ErrorCode::TooFast,
                        QStringLiteral("too many failed authentications from %1; try again in %2 s")
                            .arg(client.address)
                            .arg((wait + 999) / 1000));
    }
    const AccessLevel level = tokens_ ? tokens_->levelFor(token) : AccessLevel::None;
    if (level == AccessLevel::None) {
        if (!client.trusted)
            noteAuthFailure(client.address);
        return fail(ErrorCode::NotAllowed, QStringLiteral("unknown token"));
    }
    // A token never lowers what the client already has (a trusted loopback client keeps control).
    client.state.level = std::max(client.state.level, level);
    // A success does not clear earlier failures of the address; they lapse with time.
    return std::nullopt;
}

// Returns the milliseconds left of a lockout, or 0, and removes an expired entry on the way. With
// 5 failures allowed in 60 s and the first at 10 s, the answer at 30 s is 40 s if the count has
// reached 5, and 0 if it is 4.
qint64 WebSocketServer::authBlockedFor(const QString& address) {
    const auto it = authFailures_.find(address);
    if (it == authFailures_.end())
        return 0;
    // The window runs from the first failure, not the latest.
    const qint64 left = it->since + options_.authFailureWindowMs - clock_.elapsed();
    if (left <= 0) {
        authFailures_.erase(it);
        return 0;
    }
    return it->count >= options_.maxAuthFailures ? left : 0;
}

void WebSocketServer::noteAuthFailure(const QString& address) {
    const qint64 now = clock_.elapsed();
    // Forget old entries now and then, so a scan of many addresses cannot grow the table.
    if (authFailures_.size() > 1024) {
        for (auto it = authFailures_.begin(); it != authFailures_.end();)
            it = now - it->since > options_.authFailureWindowMs ? authFailures_.erase(it) : ++it;
    }
    AuthFailures& f = authFailures_[address];
    // A count of 0 means the entry was just created by the lookup above; like an expired one, it
    // starts a new window now.
    if (f.count == 0 || now - f.since > options_.authFailureWindowMs) {
        f.count = 0;
        f.since = now;
    }
    ++f.count;
}

void WebSocketServer::reply(Client& client, const QJsonObject& message) {
    // Output the client has not yet taken waits in memory. Beyond the limit this message is
    // discarded and the connection closed, so one slow reader cannot make the queue grow without
    // end.
    if (client.socket->bytesToWrite() > options_.maxPendingOutputBytes) {
        client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                             QStringLiteral("the client reads too slowly"));
        return;
    }
    client.socket->sendTextMessage(compact(message));
}

void WebSocketServer::push(const QJsonObject& message) {
    QString text;
    const QString kind = message.value(QStringLiteral("event")).toString();
    const auto all = clients_;  // a close may change the table
    for (const auto& client : all) {
        if (!client->state.wants(kind))
            continue;
        // The text is made for the first client that wants it and reused for the others; if no one
        // does, nothing is serialised.
        if (text.isEmpty())
            text = compact(message);
        if (client->socket->bytesToWrite() > options_.maxPendingOutputBytes) {
            client->socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                  QStringLiteral("the client reads too slowly"));
            continue;
        }
        client->socket->sendTextMessage(text);
    }
}

// May be called twice for one socket, as by pingAll() and then by its disconnected signal; the
// second call finds no entry and does nothing.
void WebSocketServer::drop(QWebSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end())
        return;
    clients_.erase(it);
    // Disconnecting comes before abort(), so the disconnected signal that abort() causes does not
    // lead back here.
    socket->disconnect(this);
    socket->abort();
    // The call may come from one of the socket's own signals, so it must not be deleted on the
    // spot.
    socket->deleteLater();
    emit clientCountChanged(clientCount());
}

}  // namespace orvex::api
