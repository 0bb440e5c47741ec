#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "api/AccessTokens.h"
#include "api/ControlBackend.h"
#include "api/RequestHandler.h"

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace orvex::api {

constexpr quint16 kDefaultWebSocketPort = 9460;

struct WebSocketOptions {
    // The loopback (the default) means both 127.0.0.1 and ::1.
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = kDefaultWebSocketPort;  // 0: any free port (tests)
    // Clients on the loopback have the control level without a token. Off on shared machines,
    // where other users' programs reach the loopback too.
    bool loopbackTrusted = true;
    int maxClients = 16;
    // Of those, slots that only clients on this machine may take, so that strangers holding
    // every other slot never lock out the operator's own tools.
    int loopbackSlots = 4;
    // Connections from one address off the loopback at once.
    int maxClientsPerAddress = 4;
    // A client that needs a token and has not presented a good one by then is closed: a slot
    // is not held by someone who cannot use it.
    int authTimeoutMs = 5000;
    // Every client is pinged this often; one that has sent nothing, not even a pong, for
    // silentLimitMs is gone (a tablet out of Wi-Fi, a box switched off) and is dropped.
    int pingIntervalMs = 5000;
    int silentLimitMs = 15000;
    // Sustained rate per client with a burst allowance of the same size: a fader sending a few
    // hundred values a second stays well inside, a runaway script does not.
    int messagesPerSecond = 2000;
    // Failed authentications from one address within the window before it is turned away.
    int maxAuthFailures = 5;
    int authFailureWindowMs = 60 * 1000;
    // A client that reads nothing is dropped before its pushes pile up without end.
    qint64 maxPendingOutputBytes = 4 * 1024 * 1024;
};

// The panel's WebSocket endpoint: JSON requests in, one reply each, pushes to subscribers.
// Every check (origin, token, size, rate, clients) happens before a request reaches the
// backend; each refusal is a reply with its code, and the panel goes on.
class WebSocketServer : public QObject {
    Q_OBJECT
public:
    // tokens may be null when the server listens on the loopback only and trusts it.
    WebSocketServer(ControlBackend& backend, const AccessTokens* tokens, WebSocketOptions options,
                    QObject* parent = nullptr);
    ~WebSocketServer() override;

    bool listen(QString* error = nullptr);
    // Instead of listening: serves the WebSocket connections that another listener on port
    // hands over (the tablet page's HTTP front, so page and API share one origin). Handed
    // connections meet the same origin rule, checks and limits as those of listen().
    void serveHandedConnections(quint16 port);
    // A connection whose upgrade request is still unread in the socket.
    void handleConnection(QTcpSocket* socket);
    void close();
    bool isListening() const;
    quint16 port() const;
    int clientCount() const { return static_cast<int>(clients_.size()); }

    // An already upgraded connection from elsewhere (this server owns it from now on), served
    // like those of listen() and handleConnection(), every limit included.
    void adopt(QWebSocket* socket);

    // Browser pages may drive the panel only from its own origin: http(s) on the port the page
    // came to (this server's by default) at a loopback name, or at one of this machine's
    // addresses when listening off the loopback. No Origin header (programs, not browsers) is
    // fine.
    bool isOwnOrigin(const QString& origin, quint16 port = 0) const;

    RequestHandler& handler() { return handler_; }

signals:
    void clientCountChanged(int count);

private:
    struct Client;

    std::unique_ptr<QWebSocketServer> makeServer();
    void onNewConnection(QWebSocketServer* server);
    void onMessage(Client& client, const QString& text);
    void reply(Client& client, const QJsonObject& message);
    void push(const QJsonObject& message);
    void drop(QWebSocket* socket);
    void refuse(QWebSocket* socket, const Failure& failure);
    void pingAll();
    // Why this connection cannot have a slot now, or nothing.
    Outcome admission(const QWebSocket& socket) const;
    // Raises the client's level by the token, or says why not.
    Outcome authenticate(Client& client, const QString& token);
    // Remaining milliseconds the address is turned away for, 0 when it is not.
    qint64 authBlockedFor(const QString& address);
    void noteAuthFailure(const QString& address);

    ControlBackend& backend_;
    const AccessTokens* tokens_;
    WebSocketOptions options_;
    RequestHandler handler_;
    // One per listening address (the loopback is two).
    std::vector<std::unique_ptr<QWebSocketServer>> servers_;
    // Upgrades the TCP sockets handed over by handleConnection().
    std::unique_ptr<QWebSocketServer> upgrader_;
    quint16 handedPort_ = 0;  // the front's port while connections are handed over
    QHash<QWebSocket*, std::shared_ptr<Client>> clients_;
    struct AuthFailures {
        int count = 0;
        qint64 since = 0;
    };
    QHash<QString, AuthFailures> authFailures_;
    QElapsedTimer clock_;
    QTimer pingTimer_;
};

}  // namespace orvex::api
