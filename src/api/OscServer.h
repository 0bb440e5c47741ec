#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>
#include <variant>
#include <vector>

#include "api/ControlBackend.h"
#include "api/OscCodec.h"

class QUdpSocket;

namespace orvex::api {

constexpr quint16 kDefaultOscPort = 9461;

struct OscOptions {
    // The loopback (the default) means both 127.0.0.1 and ::1.
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = kDefaultOscPort;  // 0: any free port (tests)
    // Senders on the loopback need not be on the allow-list.
    bool loopbackTrusted = true;
    // The only senders accepted from other machines; everything else is dropped unanswered.
    QList<QHostAddress> allowList;
    // Answers go to the sender's address at this port; 0 answers to the port it sent from.
    // Hubs that send from a passing port and listen on a fixed one set this.
    quint16 replyPort = 0;
    // Per sender address; beyond it packets are dropped, with one error answer a second.
    int messagesPerSecond = 2000;
    // The bulk operations (block.read, block.write, eeprom.store, file.save, file.load,
    // scene.store) overwrite a whole set. A source address is easily forged and a hub's
    // button sends 1 on every press, so over OSC they are off unless turned on, and then each
    // needs its /confirm message within confirmWindowMs.
    bool bulkOperations = false;
    int confirmWindowMs = 3000;
};

// OSC over UDP: /orvex/<camera>/<parameter path> <value> sets, the same address without an
// argument asks and is answered, /orvex/<camera>/<operation> 1 runs an operation. The
// parameter path is the dotted name with slashes (paint.red_gain is paint/red_gain); the scene
// number of scene.recall and scene.store is one more element (/orvex/1/scene/recall/2 1).
// A problem is answered with /orvex/error <code> <message> <address>.
class OscServer : public QObject {
    Q_OBJECT
public:
    OscServer(ControlBackend& backend, OscOptions options, QObject* parent = nullptr);
    ~OscServer() override;

    bool listen(QString* error = nullptr);
    void close();
    bool isListening() const;
    quint16 port() const;

    struct Datagram {
        QByteArray bytes;
        QHostAddress to;
        quint16 port = 0;
    };
    // One packet as if from this sender: what it does and the answers it gets. The socket
    // path and the fuzz target both come through here.
    QList<Datagram> handle(const QByteArray& packet, const QHostAddress& from, quint16 fromPort);

    bool accepts(const QHostAddress& sender) const;

signals:
    // A sender that is not allowed, once per address, so the operator can add it knowingly.
    void refusedSender(const QHostAddress& sender);

private:
    void readPending(QUdpSocket& socket);
    void readAll();
    struct Action;
    struct Answers;
    void carryOut(const QList<OscMessage>& messages, Answers& answers);
    std::variant<Action, Failure> resolve(const OscMessage& m, const QString& sender);
    // A bulk operation a sender asked for, waiting for its confirmation.
    void arm(const QString& sender, const OperationRequest& request);
    // True once, when the sender armed this very request and the time has not run out.
    bool takeArmed(const QString& sender, const OperationRequest& request);
    const ParameterInfo* find(const QString& name);

    ControlBackend& backend_;
    OscOptions options_;
    // One per listening address (the loopback is two).
    std::vector<std::unique_ptr<QUdpSocket>> sockets_;
    QList<ParameterInfo> catalogue_;
    bool catalogueValid_ = false;
    struct Sender {
        double allowance = 0;
        qint64 lastRefill = 0;
        qint64 lastTooFastAnswer = -1000000;
    };
    QHash<QString, Sender> senders_;
    struct Armed {
        QString sender;
        OperationRequest request;
        qint64 until = 0;
    };
    QList<Armed> armed_;
    QList<QString> refused_;
    QElapsedTimer clock_;
    QTimer nextTurn_;  // the rest of a backlog, after the event loop had its turn
};

}  // namespace orvex::api
