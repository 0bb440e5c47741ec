#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>

namespace orvex::test {

// A WebSocket client written out by hand on a plain TCP socket, for what a library client
// will not do: connect from a chosen source address (127.0.0.2 plays another machine), hold a
// slot without a word, or vanish without answering pings or the close.
class RawWsClient {
public:
    struct Frame {
        int opcode;  // 1 text, 8 close, 9 ping, 10 pong
        QByteArray payload;
    };

    explicit RawWsClient(const QHostAddress& from = QHostAddress(QHostAddress::LocalHost)) {
        socket.bind(from, 0);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            if (!deaf)
                take(socket.readAll());
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
    }

    // The upgrade handshake; true once the server answered 101.
    bool open(quint16 port, const QByteArray& path = "/") {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket.waitForConnected(5000))
            return false;
        socket.write("GET " + path +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        return QTest::qWaitFor([this] { return upgraded || closed; }, 5000) && upgraded;
    }

    // One masked text frame (clients must mask), payload below 126 bytes or 16-bit length.
    void sendText(const QByteArray& text) {
        QByteArray frame;
        frame.append(char(0x81));
        if (text.size() < 126) {
            frame.append(char(0x80 | text.size()));
        } else {
            frame.append(char(0x80 | 126));
            frame.append(char(text.size() >> 8));
            frame.append(char(text.size() & 0xff));
        }
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(mask, 4);
        for (int i = 0; i < text.size(); ++i)
            frame.append(char(text[i] ^ mask[i % 4]));
        socket.write(frame);
    }
    void sendJson(const QJsonObject& o) {
        sendText(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    // The next text frame as JSON, empty on time-out.
    QJsonObject nextText(int timeoutMs = 5000) {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < frames.size(); ++i)
                    if (frames[i].opcode == 1) {
                        found = QJsonDocument::fromJson(frames.takeAt(i).payload).object();
                        return true;
                    }
                return closed;
            },
            timeoutMs);
        return found;
    }
    bool gotFrame(int opcode) const {
        for (const Frame& f : frames)
            if (f.opcode == opcode)
                return true;
        return false;
    }

    QTcpSocket socket;
    QList<Frame> frames;
    bool upgraded = false;
    bool closed = false;
    // A vanished peer: reads nothing, so it answers neither pings nor the close.
    bool deaf = false;

private:
    void take(const QByteArray& bytes) {
        buffer += bytes;
        if (!upgraded) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            upgraded = buffer.startsWith("HTTP/1.1 101");
            buffer.remove(0, end + 4);
        }
        while (buffer.size() >= 2) {
            const int opcode = buffer[0] & 0x0f;
            qsizetype length = buffer[1] & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (buffer.size() < 4)
                    return;
                length = (quint8(buffer[2]) << 8) | quint8(buffer[3]);
                at = 4;
            } else if (length == 127) {
                if (buffer.size() < 10)
                    return;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | quint8(buffer[i]);
                at = 10;
            }
            if (buffer.size() < at + length)
                return;
            const QByteArray payload = buffer.mid(at, length);
            buffer.remove(0, at + length);
            frames.append({opcode, payload});
            if (opcode == 9)  // answer pings as a live client does
                sendControl(10, payload);
        }
    }
    void sendControl(int opcode, const QByteArray& payload) {
        QByteArray frame;
        frame.append(char(0x80 | opcode));
        frame.append(char(0x80 | payload.size()));
        const char mask[4] = {0, 0, 0, 0};
        frame.append(mask, 4);
        frame.append(payload);
        socket.write(frame);
    }

    QByteArray buffer;
};

}  // namespace orvex::test
