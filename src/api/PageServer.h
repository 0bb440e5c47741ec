#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace orvex::api {

class WebSocketServer;

// The tablet page is a handful of files compiled into the program; a request names one of them
// by its exact path or gets 404. No part of a request ever reaches the file system.
struct PageFile {
    const char* path;      // as requested: "/", "/page.js"
    const char* resource;  // the compiled-in file
    const char* type;      // Content-Type
};
extern const PageFile kPageFiles[];
extern const int kPageFileCount;

// What the front does with one request head (request line and headers, up to the blank line).
struct PageAnswer {
    int status = 404;
    QByteArray type;  // of the body; text/plain for errors
    QByteArray body;
    bool upgrade = false;  // a WebSocket upgrade: handed to the WebSocket server unread
};
struct PageContent {
    QByteArray type;
    QByteArray body;
};
// kPageFiles by path, read from the resources.
QHash<QByteArray, PageContent> LoadPageFiles();
PageAnswer AnswerPageRequest(const QByteArray& head, const QHash<QByteArray, PageContent>& files);
// The whole response: status line, the headers every answer carries (a strict
// Content-Security-Policy, nosniff, no referrer, no caching, Connection: close) and the body
// (left out for HEAD).
QByteArray PageResponse(const PageAnswer& answer, bool headOnly);

// Limits of the front: a request head is small and comes at once, and few are open at a time,
// so a slow or flooding client costs little and never stops the server.
struct PageLimits {
    int maxHeadBytes = 8 * 1024;
    int headTimeoutMs = 5000;
    // Beyond this many unanswered requests the oldest is dropped: idle connections can never
    // keep the page from a tablet that sends its request at once.
    int maxOpenRequests = 32;
};

// The HTTP front on the WebSocket server's port: serves the tablet page and hands every
// WebSocket upgrade, unread, to the WebSocket server, which checks the origin and applies its
// limits as it does for its own connections. One port, one origin for page and API.
//
// Our own front rather than Qt's HTTP server: in Qt 6.4 that server accepts every WebSocket
// upgrade itself and offers no hook to check the origin or to refuse before the handshake, nor
// limits on open requests.
class PageServer : public QObject {
    Q_OBJECT
public:
    explicit PageServer(WebSocketServer& webSocket, PageLimits limits = {},
                        QObject* parent = nullptr);
    ~PageServer() override;

    // Listens and makes the WebSocket server take its connections from here.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const;
    int openRequests() const { return static_cast<int>(open_.size()); }

private:
    void onNewConnection(QTcpServer& server);
    void onReadyRead(QTcpSocket* socket);
    void finish(QTcpSocket* socket);

    WebSocketServer& webSocket_;
    std::vector<std::unique_ptr<QTcpServer>> servers_;  // one per listening address
    QHash<QByteArray, PageContent> files_;
    PageLimits limits_;
    QList<QTcpSocket*> open_;  // sockets whose request is not answered yet, oldest first
};

// Where a browser finds the page when the server listens on address: the loopback address, or
// this machine's IPv4 addresses on the network (the first is the one to show).
QStringList PageAddresses(const QHostAddress& address, quint16 port);

}  // namespace orvex::api
