#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "api/ControlBackend.h"
#include "api/OscCodec.h"
#include "api/RequestHandler.h"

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
    // Subscribers (/orvex/subscribe) at once, and their lease: renewed by subscribing again
    // before it runs out, as consoles' remote surfaces do.
    int maxSubscribers = 16;
    int defaultLeaseSeconds = 10;
    int maxLeaseSeconds = 60;
};

// OSC over UDP: /orvex/<camera>/<parameter path> <value> sets, the same address without an
// argument asks and is answered, /orvex/<camera>/<operation> 1 runs an operation. The
// parameter path is the dotted name with slashes (paint.red_gain is paint/red_gain); the scene
// number of scene.recall and scene.store is one more element (/orvex/1/scene/recall/2 1).
// A problem is answered with /orvex/error <code> <message> <address>. A number's
// /orvex/<camera>/<path>/fader takes and gives a float 0.0-1.0 over its limits in force.
// /orvex/subscribe [seconds] [form] has every change sent to the subscriber until its lease
// runs out; /orvex/list and /orvex/info describe the panel.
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
    int subscriberCount() const { return static_cast<int>(subscribers_.size()); }

    // A float 0.0-1.0 of a fader as the value it stands for: min + round(f × (max − min)) over
    // the limits in force, half away from zero; a value the number skips goes on to the next
    // one it takes in the direction of travel from current. nullopt outside 0..1.
    static std::optional<int> fromFader(const ParameterInfo& p, double f, int current);
    // The other way: (v − min) / (max − min), 0 when the range is one value.
    static double toFader(const ParameterInfo& p, int v);

signals:
    // A sender that is not allowed, once per address, so the operator can add it knowingly.
    void refusedSender(const QHostAddress& sender);

private:
    void readPending(QUdpSocket& socket);
    // Sends a datagram the panel starts itself (a push), from the socket of its family.
    void send(const QByteArray& bytes, const QHostAddress& to, quint16 port);
    void pushChange(int camera, const QString& name, const Value& value);
    void pushLink(const LinkState& state);
    void dropExpired();
    void readAll();
    struct Action;
    struct Answers;
    void carryOut(const QList<OscMessage>& messages, Answers& answers);
    std::variant<Action, Failure> resolve(const OscMessage& m, const QString& sender);
    std::variant<Action, Failure> resolvePanelWide(const OscMessage& m);
    void subscribe(const Action& a, Answers& answers);
    void describe(Answers& answers);
    // A bulk operation a sender asked for, waiting for its confirmation.
    void arm(const QString& sender, const OperationRequest& request);
    // True once, when the sender armed this very request and the time has not run out.
    bool takeArmed(const QString& sender, const OperationRequest& request);
    // As it is now: read again after the backend says it changed.
    const QList<ParameterInfo>& catalogue();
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
    struct Subscriber {
        QHostAddress address;
        quint16 port = 0;
        qint64 until = 0;     // the lease's end on clock_
        bool faders = false;  // numbers as /fader floats
    };
    QList<Subscriber> subscribers_;
    QList<QString> refused_;
    QElapsedTimer clock_;
    QTimer nextTurn_;  // the rest of a backlog, after the event loop had its turn
};

}  // namespace orvex::api
