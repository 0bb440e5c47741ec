#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvex::api {

// One service as DNS-SD announces it: "_osc._udp" on a port, with its TXT records
// ("api=1", "prefix=/orvex").
struct DnsSdService {
    QString type;
    quint16 port = 0;
    QStringList txt;

    bool operator==(const DnsSdService& o) const {
        return type == o.type && port == o.port && txt == o.txt;
    }
};

// Announces the control API's services on the local network by DNS-SD/mDNS through the
// system's Avahi daemon (the Avahi client library, driven from the panel's own event loop: no
// thread). Without a daemon it waits for one and announces once it comes; a name taken by
// another machine is replaced by Avahi's next one ("Orvex Control on studio #2").
class DnsSdAnnouncer : public QObject {
    Q_OBJECT
public:
    enum class State {
        Off,        // nothing to announce
        Waiting,    // no Avahi daemon (yet)
        Announcing, // registering with the daemon
        Announced,  // the network can see the services
        Failed,     // the daemon refused; problem() says why
    };

    explicit DnsSdAnnouncer(QObject* parent = nullptr);
    ~DnsSdAnnouncer() override;

    // What to announce from now on, under name ("Orvex Control on <host>" when empty); an
    // empty list withdraws everything.
    void announce(const QList<DnsSdService>& services, const QString& name = QString());

    State state() const { return state_; }
    QString problem() const { return problem_; }
    // The name the services carry now (after a collision, Avahi's alternative).
    QString name() const { return name_; }

signals:
    void stateChanged(orvex::api::DnsSdAnnouncer::State state);

private:
    struct Avahi;
    void setState(State s, const QString& problem = QString());
    void connectToDaemon();
    void disconnectFromDaemon();
    void registerServices();

    std::unique_ptr<Avahi> avahi_;
    QList<DnsSdService> services_;
    QString wantedName_;
    QString name_;
    State state_ = State::Off;
    QString problem_;
};

}  // namespace orvex::api
