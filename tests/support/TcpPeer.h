#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace orvex::test {

// The far end of a network line, scripted by the test: a loopback server on a free port that
// takes one connection at a time and records what arrives.
class TcpPeer {
public:
    TcpPeer() {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                if (conn)
                    conn->abort();
                conn = c;
                ++connections;
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] {
                    const QByteArray bytes = c->readAll();
                    got += bytes;
                    if (onBytes)
                        onBytes(bytes);
                });
                if (onConnect)
                    onConnect();
            }
        });
    }
    ~TcpPeer() {
        if (conn)
            conn->abort();
    }

    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    void send(const QByteArray& bytes) {
        if (conn) {
            conn->write(bytes);
            conn->flush();
        }
    }
    // Ends the connection and stops listening: the server is gone.
    void vanish() {
        server.close();
        if (conn)
            conn->abort();
        conn = nullptr;
    }

    // A port on the loopback that nothing listens on (free a moment ago), for a program that
    // must bind it itself; ClosedPort keeps one closed for as long as a test needs it.
    static quint16 unusedPort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

    QTcpServer server;
    QTcpSocket* conn = nullptr;
    QByteArray got;
    int connections = 0;
    std::function<void()> onConnect;
    std::function<void(const QByteArray&)> onBytes;
};

// A port on the loopback that refuses every connection for the holder's life: bound, never
// listening, and not shared, so no other test running meanwhile can listen on it.
class ClosedPort {
public:
    ClosedPort() { socket_.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }
    quint16 port() const { return socket_.localPort(); }

private:
    QTcpSocket socket_;
};

}  // namespace orvex::test
