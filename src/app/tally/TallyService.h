#pragma once

// The tally listener: hears the vision mixer (TSL 3.1 over UDP, 5.0 over UDP or TCP) on the
// address and port of the preferences, keeps which camera is on programme and preview, and
// says "no tally" when the mixer has been silent too long. Off by default; on the loopback
// until the user chooses the mixer's interface; senders off the allow-list are not heard; a
// sender that floods is cut to a packet rate, and the rest of the panel never waits for it.

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/tally/TallyBoard.h"
#include "app/tally/TallyConfig.h"
#include "app/tally/TallyLamp.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace orvex {

struct TallyCounters {
    qint64 accepted = 0;   // packets taken
    qint64 ignored = 0;    // well formed, nothing for a tally (another version, screen control)
    qint64 malformed = 0;  // out of shape: dropped
    qint64 refused = 0;    // from a sender off the allow-list
    qint64 flooded = 0;    // over a sender's packet rate: dropped
    QString lastProblem;   // why the last malformed packet was dropped
    QString lastRefused;   // the last sender refused, to add it knowingly
};

class TallyService : public QObject {
    Q_OBJECT
public:
    // Per sender address; beyond it packets are dropped. A big router refreshes a few hundred
    // displays a second.
    static constexpr int kPacketsPerSecond = 2000;
    // Mixers that speak TCP connect once and stay, or connect for every message (a cut of
    // eight cameras is eight connections at once); more than this at once are turned away.
    static constexpr int kMaxTcpClients = 16;
    // Work done for the network in one turn of the event loop, then the windows get theirs.
    static constexpr int kDatagramsPerTurn = 256;
    static constexpr qint64 kTcpBytesPerTurn = 64 * 1024;

    explicit TallyService(QObject* parent = nullptr);
    ~TallyService() override;

    // Listens as config says (nothing when it is not enabled); every camera goes off air and the
    // counters start again. False, listening to nothing, when the address or port cannot be
    // had: *error says why.
    bool configure(const TallyConfig& config, QString* error = nullptr);
    const TallyConfig& config() const { return config_; }
    bool listening() const;
    // The port bound (the configured one, or the one chosen for port 0).
    quint16 port() const;

    TallyLamp lamp(int camera) const;
    // The programme state last heard for the camera, kept while the mixer is silent: a lost
    // tally never lifts the guard.
    bool onAir(int camera) const;
    // The mixer was heard within the silence allowed.
    bool heard() const { return heard_; }
    const TallyCounters& counters() const { return counters_; }

    // One datagram as if from this sender: the socket path and tests come through here.
    void takeDatagram(QByteArrayView datagram, const QHostAddress& from);
    bool accepts(const QHostAddress& sender) const;

signals:
    // A lamp may show something else.
    void changed();
    // The counters moved (at most a few times a second).
    void countersChanged();

private:
    void stop();
    void readDatagrams();
    void acceptClients();
    void readClient(QTcpSocket* socket);
    bool withinRate(const QHostAddress& sender);
    void takePacket(QByteArrayView packet, bool fromStream);
    void heardNow();
    void countersMoved();

    TallyConfig config_;
    QList<QHostAddress> allowList_;
    TallyBoard board_;
    TallyCounters counters_;
    bool heard_ = false;
    QTimer silence_;
    QTimer countersTimer_;
    QElapsedTimer clock_;
    std::unique_ptr<QUdpSocket> udp_;
    std::unique_ptr<QTcpServer> tcp_;
    struct Sender {
        double allowance = kPacketsPerSecond;
        qint64 lastRefill = 0;
    };
    QHash<QString, Sender> senders_;
    QHash<QTcpSocket*, tally::Umd5StreamReader> readers_;
};

}  // namespace orvex
