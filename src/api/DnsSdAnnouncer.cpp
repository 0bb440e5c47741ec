/*
 * Publishes the panel's services over DNS-SD through the Avahi daemon, driven by Qt's event loop.
 * The first half adapts Avahi's poll interface to socket notifiers and timers; the class then
 * holds one client and one entry group. announce() stores what is wanted and connects if needed,
 * but registration waits until the client reports that it runs. From then on Avahi's callbacks
 * move the state, pick another name on a collision and reconnect when the daemon goes away.
 */
#include "api/DnsSdAnnouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/watch.h>

#include <QSocketNotifier>
#include <QTimer>
#include <sys/time.h>

#include <algorithm>

// Avahi's poll interface on the panel's event loop: a watch is a pair of socket notifiers, a
// timeout a timer. Avahi may free either from inside its own callback, so their Qt objects are
// deleted later and never call back once freed. (Avahi declares both structs globally.)
struct AvahiWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    AvahiWatchCallback callback;
    void* userdata;
    int fd;
    // The event being delivered, kept so that watchEvents() can answer when Avahi asks from inside
    // its callback.
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
};

struct AvahiTimeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback;
    void* userdata;
};

namespace orvex::api {

namespace {

// The event is stored before the call because the callback may ask for it. The callback may also
// free w, so nothing may touch w afterwards.
void fire(AvahiWatch* w, AvahiWatchEvent e) {
    w->happened = e;
    w->callback(w, w->fd, e, w->userdata);
}

// Each bit switches one notifier. Write must be off unless asked for: a socket is writable nearly
// all the time, and the notifier would keep firing.
void updateWatch(AvahiWatch* w, AvahiWatchEvent events) {
    w->read->setEnabled(events & AVAHI_WATCH_IN);
    w->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* newWatch(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
    auto* w = new AvahiWatch{nullptr, nullptr, callback, userdata, fd};
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_OUT); });
    updateWatch(w, events);
    return w;
}

AvahiWatchEvent watchEvents(AvahiWatch* w) {
    return w->happened;
}

// The lambdas capture w, which is deleted at once while the notifiers live on until the event loop
// runs, so the connections have to be cut first.
void freeWatch(AvahiWatch* w) {
    w->read->setEnabled(false);
    w->write->setEnabled(false);
    w->read->disconnect();
    w->write->disconnect();
    w->read->deleteLater();
    w->write->deleteLater();
    delete w;
}

// tv is an absolute wall-clock time, null to disarm. With now at 100.900 s and tv at 101.150 s the
// delay is 1000 - 750 = 250 ms. A time already past becomes 0 and fires on the next turn of the
// loop; the upper bound of one day keeps the value within an int.
void armTimeout(AvahiTimeout* t, const struct timeval* tv) {
    if (!tv) {
        t->timer->stop();
        return;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (tv->tv_usec - now.tv_usec) / 1000;
    t->timer->start(static_cast<int>(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
}

AvahiTimeout* newTimeout(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout{new QTimer, callback, userdata};
    // One shot per arming: Avahi calls armTimeout() again when it wants another.
    t->timer->setSingleShot(true);
    QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
    armTimeout(t, tv);
    return t;
}

void freeTimeout(AvahiTimeout* t) {
    t->timer->stop();
    t->timer->disconnect();
    t->timer->deleteLater();
    delete t;
}

// The entries are positional and must follow the field order of AvahiPoll. Its userdata is null
// because the functions above ignore the poll argument.
const AvahiPoll kQtPoll = {
    nullptr, newWatch, updateWatch, watchEvents, freeWatch, newTimeout, armTimeout, freeTimeout,
};

QString hostLabel(AvahiClient* client) {
    const char* host = client ? avahi_client_get_host_name(client) : nullptr;
    return host ? QString::fromUtf8(host) : QStringLiteral("this computer");
}

}  // namespace

struct DnsSdAnnouncer::Avahi {
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;

    // The group goes first: freeing the client also frees its groups, which would leave this
    // pointer dangling.
    ~Avahi() {
        if (group)
            avahi_entry_group_free(group);
        if (client)
            avahi_client_free(client);
    }
};

DnsSdAnnouncer::DnsSdAnnouncer(QObject* parent) : QObject(parent) {}

DnsSdAnnouncer::~DnsSdAnnouncer() {
    disconnectFromDaemon();
}

// The problem text is replaced even when the state stays the same, but the signal goes out only on
// a change of state.
void DnsSdAnnouncer::setState(State s, const QString& problem) {
    problem_ = problem;
    if (s == state_)
        return;
    state_ = s;
    emit stateChanged(s);
}

// An unchanged request does nothing, which spares the network a withdrawal and a new announcement.
// An empty list drops the connection. Without a connection one is opened, and its callback
// registers the services later.
void DnsSdAnnouncer::announce(const QList<DnsSdService>& services, const QString& name) {
    if (services == services_ && name == wantedName_ && (avahi_ || services.isEmpty()))
        return;
    services_ = services;
    wantedName_ = name;
    if (services_.isEmpty()) {
        disconnectFromDaemon();
        setState(State::Off);
        return;
    }
    if (!avahi_) {
        connectToDaemon();
        return;
    }
    // Forget the name in use, which may be an alternative taken after a collision, so that
    // registration starts from the wanted one.
    name_.clear();
    registerServices();
}

void DnsSdAnnouncer::connectToDaemon() {
    avahi_ = std::make_unique<Avahi>();
    // Set before the client is created, because the callback can run inside avahi_client_new and
    // move the state further; setting it afterwards would undo that.
    setState(State::Waiting);
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one, and comes back after a restart.
    avahi_->client = avahi_client_new(
        &kQtPoll, AVAHI_CLIENT_NO_FAIL,
        [](AvahiClient* c, AvahiClientState state, void* self) {
            auto* me = static_cast<DnsSdAnnouncer*>(self);
            // reset() clears the pointer before it destroys the object, so a callback arriving
            // during teardown ends here.
            if (!me->avahi_)
                return;
            me->avahi_->client = c;  // the first call comes before avahi_client_new returns
            switch (state) {
                case AVAHI_CLIENT_S_RUNNING:
                    me->registerServices();
                    break;
                case AVAHI_CLIENT_S_COLLISION:
                case AVAHI_CLIENT_S_REGISTERING:
                    // The host's own name is being settled: register again once it runs.
                    if (me->avahi_->group)
                        avahi_entry_group_reset(me->avahi_->group);
                    me->setState(State::Announcing);
                    break;
                case AVAHI_CLIENT_CONNECTING:
                    me->setState(State::Waiting);
                    break;
                case AVAHI_CLIENT_FAILURE:
                    if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                        // The daemon went away: wait for it afresh, outside its callback.
                        QTimer::singleShot(0, me, [me] {
                            // announce() may have emptied the list between the callback and this
                            // timer; reconnecting would then undo the switch-off.
                            if (me->services_.isEmpty())
                                return;
                            me->disconnectFromDaemon();
                            me->connectToDaemon();
                        });
                        me->setState(State::Waiting);
                        break;
                    }
                    me->setState(State::Failed,
                                 QString::fromUtf8(avahi_strerror(avahi_client_errno(c))));
                    break;
            }
        },
        this, &error);
    // There is no client to ask for its error here, so the code comes from the out parameter.
    if (!avahi_->client)
        setState(State::Failed, QString::fromUtf8(avahi_strerror(error)));
}

void DnsSdAnnouncer::disconnectFromDaemon() {
    avahi_.reset();
    name_.clear();
}

// Puts all services into the group and commits them together. It may be called at any time while
// avahi_ exists: if the client is not running yet it returns, and the running callback calls it
// again. Each pass starts from an empty group, new or reset, so repeated calls do not add entries
// twice.
void DnsSdAnnouncer::registerServices() {
    AvahiClient* client = avahi_->client;
    if (!client || avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING)
        return;
    if (!avahi_->group) {
        avahi_->group = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* g, AvahiEntryGroupState state, void* self) {
                auto* me = static_cast<DnsSdAnnouncer*>(self);
                if (!me->avahi_)
                    return;
                switch (state) {
                    // Only here is the name known to be free on the network; a successful commit
                    // merely starts the probing.
                    case AVAHI_ENTRY_GROUP_ESTABLISHED:
                        me->setState(State::Announced);
                        break;
                    case AVAHI_ENTRY_GROUP_COLLISION: {
                        // Another machine has the name: take Avahi's next one.
                        char* next = avahi_alternative_service_name(me->name_.toUtf8().constData());
                        me->name_ = QString::fromUtf8(next);
                        avahi_free(next);
                        avahi_entry_group_reset(g);
                        me->registerServices();
                        break;
                    }
                    case AVAHI_ENTRY_GROUP_FAILURE:
                        me->setState(State::Failed,
                                     QString::fromUtf8(avahi_strerror(
                                         avahi_client_errno(avahi_entry_group_get_client(g)))));
                        break;
                    case AVAHI_ENTRY_GROUP_UNCOMMITED:
                    case AVAHI_ENTRY_GROUP_REGISTERING:
                        break;
                }
            },
            this);
        if (!avahi_->group) {
            setState(State::Failed, QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
            return;
        }
    } else {
        avahi_entry_group_reset(avahi_->group);
    }
    // Filled only when empty, so an alternative chosen after a collision survives the next pass.
    if (name_.isEmpty())
        name_ = wantedName_.isEmpty() ? QStringLiteral("Orvex Control on %1").arg(hostLabel(client))
                                      : wantedName_;
    for (const DnsSdService& s : services_) {
        AvahiStringList* txt = nullptr;
        // Adding returns the new head of the list, so the result must be kept. Without records txt
        // stays null.
        for (const QString& record : s.txt)
            txt = avahi_string_list_add(txt, record.toUtf8().constData());
        // Unspecified interface and protocol publish on all of them; the null domain and host
        // stand for the daemon's defaults.
        const int r = avahi_entry_group_add_service_strlst(
            avahi_->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            name_.toUtf8().constData(), s.type.toUtf8().constData(), nullptr, nullptr, s.port, txt);
        avahi_string_list_free(txt);
        // This collision is reported at once, not through the group's callback. The nested call
        // resets the group, dropping services already added under the old name, and does the whole
        // job again, hence the return.
        if (r == AVAHI_ERR_COLLISION) {
            char* next = avahi_alternative_service_name(name_.toUtf8().constData());
            name_ = QString::fromUtf8(next);
            avahi_free(next);
            registerServices();
            return;
        }
        if (r < 0) {
            setState(State::Failed, QString::fromUtf8(avahi_strerror(r)));
            return;
        }
    }
    const int r = avahi_entry_group_commit(avahi_->group);
    if (r < 0) {
        setState(State::Failed, QString::fromUtf8(avahi_strerror(r)));
        return;
    }
    setState(State::Announcing);
}

}  // namespace orvex::api
