#include "api/WebSocketServer.h"

#include <QJsonDocument>
#include <QNetworkInterface>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace orvex::api {

namespace {

// Beyond this Qt itself closes the connection; between the request limit and this, the client
// gets a too_large reply and stays connected.
constexpr qint64 kHardMessageBytes = 4 * kMaxMessageBytes;

Failure fail(ErrorCode code, const QString& message) {
    return Failure{code, message};
}

QString addressKey(const QHostAddress& address) {
    // An IPv4 client seen through an IPv6 socket counts as the same address.
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

bool isLoopback(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).isLoopback() : address.isLoopback();
}

}  // namespace

struct WebSocketServer::Client {
    QWebSocket* socket = nullptr;
    QString address;
    ClientState state;
    double allowance = 0;  // messages the client may still send now
    qint64 lastRefill = 0;
};

WebSocketServer::WebSocketServer(ControlBackend& backend, const AccessTokens* tokens,
                                 WebSocketOptions options, QObject* parent)
    : QObject(parent),
      backend_(backend),
      tokens_(tokens),
      options_(std::move(options)),
      handler_(backend) {
    clock_.start();
    connect(&backend_, &ControlBackend::changed, this,
            [this](int camera, const QString& name, const Value& value, Origin origin) {
                push(handler_.changeEvent(camera, name, value, origin));
            });
    connect(&backend_, &ControlBackend::linkStateChanged, this,
            [this](const LinkState& state) { push(RequestHandler::linkEvent(state)); });
    connect(&backend_, &ControlBackend::stateChanged, this,
            [this](int camera, const QString& name, const ParameterState& state) {
                push(RequestHandler::stateEvent(camera, name, state));
            });
    connect(&backend_, &ControlBackend::tallyChanged, this,
            [this] { push(handler_.tallyEvent()); });
    connect(&backend_, &ControlBackend::catalogueChanged, this, [this] {
        handler_.invalidateCatalogue();
        push(QJsonObject{{QStringLiteral("event"), QStringLiteral("catalogue")}});
    });
}

WebSocketServer::~WebSocketServer() {
    close();
}

void WebSocketServer::makeServer() {
    close();
    server_ = std::make_unique<QWebSocketServer>(QStringLiteral("orvex-control"),
                                                 QWebSocketServer::NonSecureMode);
    server_->setHandshakeTimeout(5000);
    connect(server_.get(), &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* auth) {
                auth->setAllowed(isOwnOrigin(auth->origin()));
            });
    connect(server_.get(), &QWebSocketServer::newConnection, this,
            &WebSocketServer::onNewConnection);
}

void WebSocketServer::serveHandedConnections(quint16 port) {
    makeServer();
    handedPort_ = port;
}

void WebSocketServer::handleConnection(QTcpSocket* socket) {
    if (server_ && handedPort_)
        server_->handleConnection(socket);
}

bool WebSocketServer::listen(QString* error) {
    makeServer();
    if (!server_->listen(options_.address, options_.port)) {
        if (error)
            *error = QStringLiteral("WebSocket server on %1 port %2: %3")
                         .arg(options_.address.toString())
                         .arg(options_.port)
                         .arg(server_->errorString());
        server_.reset();
        return false;
    }
    return true;
}

void WebSocketServer::close() {
    const auto sockets = clients_.keys();
    for (QWebSocket* s : sockets)
        drop(s);
    if (server_)
        server_->close();
    server_.reset();
    handedPort_ = 0;
}

bool WebSocketServer::isListening() const {
    return server_ && (handedPort_ || server_->isListening());
}

quint16 WebSocketServer::port() const {
    if (handedPort_)
        return handedPort_;
    return server_ ? server_->serverPort() : 0;
}

bool WebSocketServer::isOwnOrigin(const QString& origin) const {
    if (origin.isEmpty())
        return true;
    const QUrl url(origin);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (url.port(url.scheme() == QLatin1String("https") ? 443 : 80) != port())
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    if (isLoopback(address))
        return true;
    if (isLoopback(options_.address))
        return false;
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (addressKey(own) == addressKey(address))
            return true;
    return false;
}

void WebSocketServer::onNewConnection() {
    while (server_ && server_->hasPendingConnections()) {
        QWebSocket* socket = server_->nextPendingConnection();
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kHardMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kHardMessageBytes);
        const QString address = addressKey(socket->peerAddress());
        auto refuse = [socket](const Failure& f) {
            socket->sendTextMessage(QString::fromUtf8(
                QJsonDocument(ErrorReply(QJsonValue::Null, f)).toJson(QJsonDocument::Compact)));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, f.message);
            socket->deleteLater();
        };
        if (clientCount() >= options_.maxClients) {
            refuse(fail(ErrorCode::TooManyClients,
                        QStringLiteral("the panel serves at most %1 clients at once")
                            .arg(options_.maxClients)));
            continue;
        }
        if (const qint64 wait = authBlockedFor(address)) {
            refuse(fail(ErrorCode::TooFast,
                        QStringLiteral("too many failed authentications from %1; try again in %2 s")
                            .arg(address)
                            .arg((wait + 999) / 1000)));
            continue;
        }
        auto client = std::make_shared<Client>();
        client->socket = socket;
        client->address = address;
        client->allowance = options_.messagesPerSecond;
        client->lastRefill = clock_.elapsed();
        if (options_.loopbackTrusted && isLoopback(socket->peerAddress()))
            client->state.level = AccessLevel::Control;
        clients_.insert(socket, client);
        Client* c = client.get();
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, c](const QString& text) { onMessage(*c, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, c](const QByteArray&) {
            reply(*c, ErrorReply(QJsonValue::Null,
                                 fail(ErrorCode::Malformed, QStringLiteral("text messages only"))));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
        emit clientCountChanged(clientCount());
        // A browser cannot set headers, so a token may come in the address: ws://host:port/?token=
        const QString token =
            QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"));
        if (!token.isEmpty()) {
            const QJsonObject answer = authenticate(*c, QJsonValue::Null, token);
            if (answer.contains(QStringLiteral("error"))) {
                reply(*c, answer);
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                              answer.value(QStringLiteral("error"))
                                  .toObject()
                                  .value(QStringLiteral("message"))
                                  .toString());
            }
        }
    }
}

void WebSocketServer::onMessage(Client& client, const QString& text) {
    // The rate limit first, so a flood costs one comparison a message.
    const qint64 now = clock_.elapsed();
    const double rate = options_.messagesPerSecond;
    client.allowance = std::min(rate, client.allowance + (now - client.lastRefill) * rate / 1000.0);
    client.lastRefill = now;
    if (client.allowance < 1.0) {
        reply(client,
              ErrorReply(QJsonValue::Null,
                         fail(ErrorCode::TooFast, QStringLiteral("at most %1 messages a second")
                                                      .arg(options_.messagesPerSecond))));
        return;
    }
    client.allowance -= 1.0;
    const QByteArray bytes = text.toUtf8();
    auto parsed = ParseRequest(bytes);
    if (auto* rejected = std::get_if<RejectedRequest>(&parsed)) {
        reply(client, ErrorReply(rejected->id, rejected->failure));
        return;
    }
    const Request& request = std::get<Request>(parsed);
    if (request.op == QLatin1String("auth")) {
        const QJsonValue token = request.body.value(QStringLiteral("token"));
        if (!token.isString()) {
            reply(client, ErrorReply(request.id, fail(ErrorCode::Malformed,
                                                      QStringLiteral("auth needs \"token\""))));
            return;
        }
        reply(client, authenticate(client, request.id, token.toString()));
        return;
    }
    if (client.state.level == AccessLevel::None) {
        reply(client,
              ErrorReply(request.id, fail(ErrorCode::NotAllowed,
                                          QStringLiteral("authenticate first: {\"op\": \"auth\", "
                                                         "\"token\": ...}"))));
        return;
    }
    reply(client, handler_.execute(request, client.state));
}

QJsonObject WebSocketServer::authenticate(Client& client, const QJsonValue& id,
                                          const QString& token) {
    if (const qint64 wait = authBlockedFor(client.address))
        return ErrorReply(id, fail(ErrorCode::TooFast,
                                   QStringLiteral("too many failed authentications from %1; try "
                                                  "again in %2 s")
                                       .arg(client.address)
                                       .arg((wait + 999) / 1000)));
    const AccessLevel level = tokens_ ? tokens_->levelFor(token) : AccessLevel::None;
    if (level == AccessLevel::None) {
        noteAuthFailure(client.address);
        return ErrorReply(id, fail(ErrorCode::NotAllowed, QStringLiteral("unknown token")));
    }
    // A token never lowers what the client already has (a trusted loopback client keeps control).
    client.state.level = std::max(client.state.level, level);
    return ResultReply(id, {{QStringLiteral("level"), client.state.level == AccessLevel::Control
                                                          ? QStringLiteral("control")
                                                          : QStringLiteral("observe")}});
}

qint64 WebSocketServer::authBlockedFor(const QString& address) {
    const auto it = authFailures_.find(address);
    if (it == authFailures_.end())
        return 0;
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
    if (f.count == 0 || now - f.since > options_.authFailureWindowMs) {
        f.count = 0;
        f.since = now;
    }
    ++f.count;
}

void WebSocketServer::reply(Client& client, const QJsonObject& message) {
    if (client.socket->bytesToWrite() > options_.maxPendingOutputBytes) {
        client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                             QStringLiteral("the client reads too slowly"));
        return;
    }
    client.socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebSocketServer::push(const QJsonObject& message) {
    QString text;
    const auto all = clients_;  // reply() may close a client
    for (const auto& client : all) {
        if (!client->state.subscribed)
            continue;
        if (text.isEmpty())
            text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
        if (client->socket->bytesToWrite() > options_.maxPendingOutputBytes) {
            client->socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                  QStringLiteral("the client reads too slowly"));
            continue;
        }
        client->socket->sendTextMessage(text);
    }
}

void WebSocketServer::drop(QWebSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end())
        return;
    clients_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit clientCountChanged(clientCount());
}

}  // namespace orvex::api
