#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <memory>

namespace orvex::test {

// A real WebSocket client with a mailbox: requests wait for the reply with their id, pushes
// and id-less replies stay in the mailbox for the test to look at.
class WsClient {
public:
    explicit WsClient(const QString& origin = QString()) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) {
            inbox.append(QJsonDocument::fromJson(t.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(quint16 port, const QString& query = QString()) {
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/").arg(port));
        if (!query.isEmpty())
            url.setQuery(query);
        socket.open(url);
        return QTest::qWaitFor(
                   [this] { return socket.state() == QAbstractSocket::ConnectedState || closed; },
                   5000) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }

    // The reply to this request (an object with "result" or "error"), empty on time-out.
    QJsonObject request(QJsonObject r) {
        if (!r.contains(QStringLiteral("id")))
            r.insert(QStringLiteral("id"), ++lastId);
        return sendText(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)),
                        r.value(QStringLiteral("id")));
    }
    QJsonObject sendText(const QString& text, const QJsonValue& id = QJsonValue::Null) {
        socket.sendTextMessage(text);
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < inbox.size(); ++i) {
                    if (!inbox[i].contains(QStringLiteral("event")) &&
                        inbox[i].value(QStringLiteral("id")) == id) {
                        found = inbox.takeAt(i);
                        return true;
                    }
                }
                return closed;
            },
            5000);
        return found;
    }
    // The next push of this kind ("changed", "link"), empty on time-out.
    QJsonObject nextEvent(const QString& kind) {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < inbox.size(); ++i)
                    if (inbox[i].value(QStringLiteral("event")).toString() == kind) {
                        found = inbox.takeAt(i);
                        return true;
                    }
                return false;
            },
            5000);
        return found;
    }
    static QString code(const QJsonObject& reply) {
        return reply.value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("code"))
            .toString();
    }

    QWebSocket socket;
    QList<QJsonObject> inbox;
    bool closed = false;
    int lastId = 0;
};

}  // namespace orvex::test
