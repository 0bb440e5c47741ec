/*
 * Serves the panel's parameters and operations as OSC over UDP. readPending takes datagrams from a
 * socket; handle filters them by sender and rate, decodes them and passes the messages to
 * carryOut. There resolve turns each message into an Action or a Failure, and only when all are
 * understood are values set and operations run. Replies collect in a list that readPending writes
 * out. Changes in the backend take another way, through pushChange and pushLink to the
 * subscribers, whose leases are checked before each push.
 */
#include "api/OscServer.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cmath>

#include "api/PeerAddress.h"
#include "api/Values.h"

namespace orvex::api {

namespace {

const QByteArray kPrefix = QByteArrayLiteral("/orvex/");
constexpr int kDatagramsPerTurn = 256;  // then the event loop gets its turn again
// A UDP payload stays below this size, so receiveDatagram cuts nothing off.
constexpr int kMaxDatagramBytes = 64 * 1024;

// Decides whether an operation's argument is a press. Strings and arguments of an unread type
// count as no, so the text "1" runs nothing.
bool truthy(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return v.toDouble() != 0.0;
        default:
            return false;
    }
}

// The argument after a value or a button's 1 that forces it past the on-air guard: 1 or 0 (or
// true/false), nothing else.
std::optional<bool> forceArgument(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::Double) {
        // Compared as exact doubles: 0.5 or 2 is neither yes nor no and gives nullopt, which the
        // callers refuse as Malformed.
        if (v.toDouble() == 0.0 || v.toDouble() == 1.0)
            return v.toDouble() == 1.0;
    }
    return std::nullopt;
}

// /orvex/1/paint/red_gain for camera 1's paint.red_gain.
QByteArray OscPath(int camera, const QString& name) {
    // replace() works in place, so it is given a copy of the name.
    QString path = name;
    return kPrefix + QByteArray::number(camera) + '/' +
           path.replace(QLatin1Char('.'), QLatin1Char('/')).toUtf8();
}

}  // namespace

// What one message asks for, once its address and argument are understood.
struct OscServer::Action {
    // Arm: the first message of a bulk operation, which only waits for its confirmation.
    // AskTally: the camera's tally lamp.
    // Subscribe, Unsubscribe, List, Info: the panel-wide addresses.
    enum Kind {
        Set,
        Ask,
        AskTally,
        Run,
        Arm,
        Fade,
        Subscribe,
        Unsubscribe,
        List,
        Info,
        // Matches no branch in carryOut: the message is valid but has no effect, as with a
        // button's release.
        Nothing
    } kind = Nothing;
    QByteArray path;
    int camera = 0;
    // Set for Set and Ask, null otherwise. It points into catalogue_, so it holds only until that
    // list is loaded anew.
    const ParameterInfo* parameter = nullptr;
    Value value;
    bool force = false;  // a Set past the on-air guard
    OperationRequest request;
    double seconds = 0;  // Fade; Subscribe: the lease
    bool fader = false;  // Set, Ask: the /fader form; Subscribe: numbers pushed so
};

// Answers and errors for one sender.
struct OscServer::Answers {
    // Refers to the list handle() returns; nothing is sent from here, readPending writes it out.
    QList<Datagram>& out;
    QHostAddress to;
    quint16 port;
    QString key;  // the sender, as the per-sender tables know it

    void send(const QByteArray& path, const QVariantList& args) {
        out.append({EncodeOscMessage(path, args), to, port});
    }
    // An error carries the code's name, a text for people and at most 256 bytes of the address it
    // is about, which is empty when the packet as a whole was refused.
    void error(const Failure& f, const QByteArray& path) {
        send("/orvex/error", {ErrorCodeName(f.code), f.message, QString::fromUtf8(path.left(256))});
    }
};

OscServer::OscServer(ControlBackend& backend, OscOptions options, QObject* parent)
    : QObject(parent), backend_(backend), options_(std::move(options)) {
    clock_.start();
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    connect(&nextTurn_, &QTimer::timeout, this, &OscServer::readAll);
    // The list is only marked stale here; catalogue() loads it at the next use, so several changes
    // in a row cost one load.
    connect(&backend_, &ControlBackend::catalogueChanged, this,
            [this] { catalogueValid_ = false; });
    // The origin is not looked at: a subscriber also hears of changes it made itself.
    connect(&backend_, &ControlBackend::changed, this,
            [this](int camera, const QString& name, const Value& value, Origin) {
                pushChange(camera, name, value);
            });
    connect(&backend_, &ControlBackend::linkStateChanged, this, &OscServer::pushLink);
}

// Maps a fader position to a value within the limits, rounding to the nearest: 0.75 over -10 to 10
// gives 5. A skipped value is passed over in the direction of travel from current, so with 0
// skipped a fader coming down from 5 to the middle lands on -1. If that way leaves the range, the
// second try goes the other way. A position outside 0 to 1, NaN, or a maximum below the minimum
// gives nullopt.
std::optional<int> OscServer::fromFader(const ParameterInfo& p, double f, int current) {
    if (!std::isfinite(f) || f < 0.0 || f > 1.0 || p.maximum < p.minimum)
        return std::nullopt;
    int v = p.minimum + static_cast<int>(std::lround(f * (p.maximum - p.minimum)));
    const int step = v >= current ? 1 : -1;
    for (int tries = 0; p.skipped.contains(v) && tries < 2; ++tries) {
        int w = v;
        while (p.skipped.contains(w))
            w += tries == 0 ? step : -step;
        if (w >= p.minimum && w <= p.maximum) {
            v = w;
            break;
        }
    }
    return v;
}

// The inverse of fromFader, used for answers and pushes: 5 over -10 to 10 gives 0.75. A range of
// one value has no length to divide by and gives 0.0; a value outside the limits is held to the
// nearest end.
double OscServer::toFader(const ParameterInfo& p, int v) {
    if (p.maximum <= p.minimum)
        return 0.0;
    return std::clamp(double(v - p.minimum) / (p.maximum - p.minimum), 0.0, 1.0);
}

// For messages that answer no datagram, so a socket has to be chosen: the first one of the
// address's family, where one bound to any address serves both. Without a match nothing is sent.
// Replies don't come through here; readPending uses the socket that received the question.
void OscServer::send(const QByteArray& bytes, const QHostAddress& to, quint16 port) {
    const bool v6 = PlainAddress(to).protocol() == QAbstractSocket::IPv6Protocol;
    for (const auto& socket : sockets_) {
        const auto family = socket->localAddress().protocol();
        if (family == QAbstractSocket::AnyIPProtocol ||
            (family == QAbstractSocket::IPv6Protocol) == v6) {
            socket->writeDatagram(bytes, to, port);
            return;
        }
    }
}

// Called before each push and before a subscription is added, so leases need no timer of their
// own. A lease still holds in the very millisecond it ends.
void OscServer::dropExpired() {
    const qint64 now = clock_.elapsed();
    subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                      [now](const Subscriber& s) { return s.until < now; }),
                       subscribers_.end());
}

// Encodes each form at most once, for the first subscriber that needs it, and reuses it for the
// others; an empty array means not encoded yet. A subscriber who asked for faders still gets the
// plain form for a parameter that is no number.
void OscServer::pushChange(int camera, const QString& name, const Value& value) {
    dropExpired();
    if (subscribers_.isEmpty())
        return;
    const ParameterInfo* p = find(name);
    const QByteArray path = OscPath(camera, name);
    QByteArray plain, fader;
    for (const Subscriber& s : subscribers_) {
        QByteArray* message = &plain;
        if (s.faders && p && p->kind == ParameterKind::Number) {
            if (fader.isEmpty())
                fader = EncodeOscMessage(path + "/fader", {toFader(*p, std::get<int>(value))});
            message = &fader;
        } else if (plain.isEmpty()) {
            plain = EncodeOscMessage(path, {std::holds_alternative<int>(value)
                                                ? QVariant(std::get<int>(value))
                                                : QVariant(std::get<QString>(value))});
        }
        send(*message, s.address, s.port);
    }
}

// Link news goes to all subscribers in one form; their fader choice plays no part.
void OscServer::pushLink(const LinkState& state) {
    dropExpired();
    if (subscribers_.isEmpty())
        return;
    const QByteArray message =
        EncodeOscMessage("/orvex/link", {state.online ? 1 : 0, state.queueLength});
    for (const Subscriber& s : subscribers_)
        send(message, s.address, s.port);
}

OscServer::~OscServer() {
    close();
}

// Binds one socket per address from ListenAddresses and can be called again, as it closes the old
// ones first. Only a failure of the first bind makes it fail; a later address that can't be bound
// is left out.
bool OscServer::listen(QString* error) {
    close();
    for (const QHostAddress& address : ListenAddresses(options_.address)) {
        auto socket = std::make_unique<QUdpSocket>();
        // A socket we listen on never goes through a proxy of the environment (asking for
        // one would also hold up the start for the system's proxy lookup).
        socket->setProxy(QNetworkProxy::NoProxy);
        // The other loopback takes the port the first one got.
        const quint16 port = sockets_.empty() ? options_.port : sockets_.front()->localPort();
        // With port 0 in the options the system picks one for the first socket, and the next
        // socket asks for that same number, so clients need to know a single port.
        if (!socket->bind(address, port)) {
            if (sockets_.empty()) {
                if (error)
                    *error = QStringLiteral("OSC server on %1 port %2: %3")
                                 .arg(address.toString())
                                 .arg(options_.port)
                                 .arg(socket->errorString());
                return false;
            }
            continue;  // a machine without IPv6 has no ::1
        }
        QUdpSocket* raw = socket.get();
        // The raw pointer in the lambda lives as long as the connection: destroying the socket in
        // close() ends both.
        connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readPending(*raw); });
        sockets_.push_back(std::move(socket));
    }
    return true;
}

// Only the sockets and the pending turn go; subscribers, rate allowances and armed operations stay
// in their tables across a new listen().
void OscServer::close() {
    nextTurn_.stop();
    sockets_.clear();
}

bool OscServer::isListening() const {
    return !sockets_.empty() && sockets_.front()->state() == QAbstractSocket::BoundState;
}

quint16 OscServer::port() const {
    return sockets_.empty() ? 0 : sockets_.front()->localPort();
}

// Judges the address alone, whatever the port. With loopbackTrusted off, a program on the same
// machine needs an entry in the allow-list like the rest. Both sides go through PlainAddress so
// that they are compared in the same form.
bool OscServer::accepts(const QHostAddress& sender) const {
    if (options_.loopbackTrusted && IsLoopbackPeer(sender))
        return true;
    const QHostAddress s = PlainAddress(sender);
    for (const QHostAddress& a : options_.allowList)
        if (PlainAddress(a) == s)
            return true;
    return false;
}

// Qt turns a socket's read notification off each time it fires and on again only on a read.
// A turn that stops while datagrams wait, followed by a readyRead that finds none left (its
// notification was raised before the last turn drained them), would leave it off for good: so
// every turn ends on a read that finds the socket empty, and a turn that reaches its share
// hands over to the next one through the event loop instead of stopping.
void OscServer::readPending(QUdpSocket& socket) {
    for (int n = 0; n < kDatagramsPerTurn; ++n) {
        const QNetworkDatagram d = socket.receiveDatagram(kMaxDatagramBytes);
        // An invalid datagram means the socket is empty, the end each turn needs; only then is no
        // further turn asked for.
        if (!d.isValid())
            return;
        // Answers leave by the socket the question came in on, so the client sees them come from
        // the port it wrote to.
        for (const Datagram& answer :
             handle(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())))
            socket.writeDatagram(answer.bytes, answer.to, answer.port);
    }
    nextTurn_.start();
}

// The next turn reads every socket, as the timer doesn't note which one reached its share; an
// empty one costs a single read.
void OscServer::readAll() {
    for (const auto& socket : sockets_)
        readPending(*socket);
}

// The order matters: the sender is checked before anything is stored about its rate, and the rate
// before decoding, so a flood costs little. Replies go to replyPort when it is set, else to the
// port the packet came from.
QList<OscServer::Datagram> OscServer::handle(const QByteArray& packet, const QHostAddress& from,
                                             quint16 fromPort) {
    QList<Datagram> out;
    if (!accepts(from)) {
        // Unknown senders get nothing back: an answer would make the panel a reflector.
        const QString key = AddressKey(from);
        // Each address is reported once, and after 256 of them no more, which bounds both the list
        // and the signals.
        if (!refused_.contains(key) && refused_.size() < 256) {
            refused_.append(key);
            emit refusedSender(from);
        }
        return out;
    }
    Answers answers{out, from, options_.replyPort ? options_.replyPort : fromPort,
                    AddressKey(from)};
    // The key is made from the address without the port, so programs on one machine share one
    // allowance.
    const QString key = AddressKey(from);
    const qint64 now = clock_.elapsed();
    const double rate = options_.messagesPerSecond;
    if (!senders_.contains(key)) {
        // A storm of spoofed addresses cannot grow this without end.
        if (senders_.size() >= 1024)
            senders_.clear();
        // A new sender starts with a full second's allowance. The last field lies far enough in
        // the past for its first too-fast answer to go out at once.
        senders_.insert(key, Sender{rate, now, -1000000});
    }
    Sender& sender = senders_[key];
    // The allowance grows with time up to one second's worth: at 100 a second, 30 ms give back 3.
    // Each datagram takes 1, a bundle like a single message.
    sender.allowance = std::min(rate, sender.allowance + (now - sender.lastRefill) * rate / 1000.0);
    sender.lastRefill = now;
    if (sender.allowance < 1.0) {
        // At most one complaint a second goes to a sender, so the answers to a flood don't become
        // a flood themselves.
        if (now - sender.lastTooFastAnswer >= 1000) {
            sender.lastTooFastAnswer = now;
            answers.error(Failure{ErrorCode::TooFast, QStringLiteral("at most %1 messages a second")
                                                          .arg(options_.messagesPerSecond)},
                          {});
        }
        return out;
    }
    sender.allowance -= 1.0;
    QString why;
    const auto messages = DecodeOscPacket(packet, &why);
    if (!messages) {
        answers.error(Failure{ErrorCode::Malformed, why}, {});
        return out;
    }
    carryOut(*messages, answers);
    return out;
}

// Hands out the cached list, loading it only when marked stale. A load replaces the elements, so
// pointers from find() don't outlive it.
const QList<ParameterInfo>& OscServer::catalogue() {
    if (!catalogueValid_) {
        catalogue_ = backend_.catalogue();
        catalogueValid_ = true;
    }
    return catalogue_;
}

const ParameterInfo* OscServer::find(const QString& name) {
    for (const ParameterInfo& p : catalogue())
        if (p.name == name)
            return &p;
    return nullptr;
}

// A packet is done whole or not at all: every message of a bundle is understood and its values
// checked together, as one set, before anything happens; then its questions are answered and
// its operations run, in their order.
void OscServer::carryOut(const QList<OscMessage>& messages, Answers& answers) {
    QList<Action> actions;
    bool refused = false;
    for (const OscMessage& m : messages) {
        auto action = resolve(m, answers.key);
        if (const Failure* f = std::get_if<Failure>(&action)) {
            answers.error(*f, m.path);
            // The loop goes on after a failure, so the sender hears of each bad message in the
            // bundle at once.
            refused = true;
        } else {
            actions.append(std::get<Action>(action));
        }
    }
    if (refused)
        return;
    QMap<QString, Value> values;
    QHash<QString, QByteArray> pathOf;
    // -1 means no Set seen yet; camera 0 is a real one.
    int camera = -1;
    bool force = true;  // a set is forced on air only when each of its messages says so
    for (const Action& a : actions) {
        if (a.kind != Action::Set)
            continue;
        force = force && a.force;
        if (camera >= 0 && a.camera != camera) {
            answers.error(Failure{ErrorCode::Malformed,
                                  QStringLiteral("a bundle sets one camera at a time")},
                          a.path);
            return;
        }
        camera = a.camera;
        // A parameter set twice in a bundle keeps the last value, and an error about it names the
        // last address.
        values.insert(a.parameter->name, a.value);
        pathOf.insert(a.parameter->name, a.path);
    }
    if (!values.isEmpty()) {
        // Failures come back by parameter name, and pathOf turns them into the addresses the
        // client used. Any failure also stops the questions and operations of the bundle.
        const QMap<QString, Failure> failed = backend_.set(camera, values, force);
        for (auto it = failed.cbegin(); it != failed.cend(); ++it)
            answers.error(it.value(), pathOf.value(it.key()));
        if (!failed.isEmpty())
            return;
    }
    // From here on messages are independent: a failed one is answered and the rest still run.
    // Questions are asked of the backend after the sets, even if they stood before them in the
    // bundle.
    for (const Action& a : actions) {
        if (a.kind == Action::Ask) {
            const QMap<QString, Value> held = backend_.get(a.camera, {a.parameter->name});
            const auto it = held.constFind(a.parameter->name);
            if (it == held.constEnd()) {
                answers.error(Failure{ErrorCode::Failed,
                                      QStringLiteral("no value for %1").arg(a.parameter->name)},
                              a.path);
                continue;
            }
            // Only a Number gets through resolve with the fader form, so the value is read as an
            // int.
            if (a.fader)
                answers.send(a.path, {toFader(*a.parameter, std::get<int>(*it))});
            else
                answers.send(a.path, {std::holds_alternative<int>(*it)
                                          ? QVariant(std::get<int>(*it))
                                          : QVariant(std::get<QString>(*it))});
        } else if (a.kind == Action::AskTally) {
            const Tally t = backend_.tally(a.camera);
            if (t == Tally::None)
                answers.error(Failure{ErrorCode::NotAvailable,
                                      QStringLiteral("the panel hears no tally")},
                              a.path);
            else
                answers.send(a.path, {TallyName(t)});
        } else if (a.kind == Action::Run) {
            if (const Outcome o = backend_.run(a.request))
                answers.error(*o, a.path);
        } else if (a.kind == Action::Fade) {
            const auto fade =
                backend_.fadeToScene(a.camera, a.request.scene, a.seconds, a.request.force);
            if (const Failure* f = std::get_if<Failure>(&fade))
                answers.error(*f, a.path);
        } else if (a.kind == Action::Subscribe) {
            subscribe(a, answers);
        } else if (a.kind == Action::Unsubscribe) {
            // Address and reply port name the subscription, the same pair subscribe() stores. The
            // answer goes out even when there was none to remove.
            subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                              [&](const Subscriber& s) {
                                                  return s.address == answers.to &&
                                                         s.port == answers.port;
                                              }),
                               subscribers_.end());
            answers.send("/orvex/unsubscribed", {});
        } else if (a.kind == Action::List) {
            describe(answers);
        } else if (a.kind == Action::Info) {
            const PanelInfo i = backend_.info();
            answers.send("/orvex/info", {kApiVersion, i.version, i.controlMode, i.system,
                                         i.currentCamera, backend_.linkState().online ? 1 : 0});
        } else if (a.kind == Action::Arm) {
            arm(answers.key, a.request);
            // The answer names the address to send next and the window in whole seconds, rounded
            // up: 1500 ms reads as 2.
            answers.send("/orvex/confirm", {QString::fromUtf8(a.path + "/confirm"),
                                            (options_.confirmWindowMs + 999) / 1000});
        }
    }
}

// Notes that the sender may confirm the request within the window. A sender has one entry per
// operation: arming it again, for another camera too, replaces the first. Expired entries are
// cleared on the way, and when 64 are left the oldest goes.
void OscServer::arm(const QString& sender, const OperationRequest& request) {
    const qint64 now = clock_.elapsed();
    armed_.erase(std::remove_if(armed_.begin(), armed_.end(),
                                [&](const Armed& a) {
                                    return a.until < now ||
                                           (a.sender == sender &&
                                            a.request.operation == request.operation);
                                }),
                 armed_.end());
    // Spoofed senders cannot grow the table without end.
    if (armed_.size() >= 64)
        armed_.removeFirst();
    armed_.append({sender, request, now + options_.confirmWindowMs});
}

// Spends the entry that matches in sender, operation, camera and scene; it is removed even if the
// confirmation came too late, so one arming allows one run at most. The force flag is not
// compared: the confirming message's own request is the one that runs.
bool OscServer::takeArmed(const QString& sender, const OperationRequest& request) {
    const qint64 now = clock_.elapsed();
    for (qsizetype i = 0; i < armed_.size(); ++i) {
        const Armed& a = armed_[i];
        if (a.sender == sender && a.request.operation == request.operation &&
            a.request.camera == request.camera && a.request.scene == request.scene) {
            const bool inTime = a.until >= now;
            armed_.removeAt(i);
            return inTime;
        }
    }
    return false;
}

// Tries the meanings of an address in a fixed order: panel-wide, tally, operation, parameter. The
// parts after the camera are joined by dots to give the name, so /orvex/1/paint/red_gain looks up
// paint.red_gain. Apart from takeArmed, which spends a confirmation, nothing is carried out here;
// carryOut acts on the result.
std::variant<OscServer::Action, Failure> OscServer::resolve(const OscMessage& m,
                                                           const QString& sender) {
    const auto fail = [](ErrorCode code, const QString& message) {
        return Failure{code, message};
    };
    if (!m.path.startsWith(kPrefix))
        return fail(ErrorCode::UnknownParameter,
                    QStringLiteral("addresses start with /orvex/<camera>/"));
    const QList<QByteArray> parts = m.path.mid(kPrefix.size()).split('/');
    // A single part, as in /orvex/list, has no camera in front of it.
    if (parts.size() == 1)
        return resolvePanelWide(m);
    bool ok = false;
    const int camera = parts.value(0).toInt(&ok);
    // toInt() would accept a sign, so "+1" and "-0" are turned away here.
    if (!ok || parts.value(0).startsWith('+') || parts.value(0).startsWith('-') ||
        parts.size() < 2)
        return fail(ErrorCode::Malformed, QStringLiteral("addresses are /orvex/<camera>/<parameter>"));
    if (camera < 0 || camera >= kCameraCount)
        return fail(ErrorCode::OutOfRange,
                    QStringLiteral("the camera is 0 to %1").arg(kCameraCount - 1));
    QStringList path;
    for (qsizetype i = 1; i < parts.size(); ++i)
        path << QString::fromUtf8(parts[i]);
    Action action;
    action.path = m.path;
    action.camera = camera;

    // The mixer's tally of the camera: a question only.
    if (path == QStringList{QStringLiteral("tally")}) {
        if (!m.args.isEmpty())
            return fail(ErrorCode::Malformed, QStringLiteral("the tally is asked, not set"));
        action.kind = Action::AskTally;
        return action;
    }

    // Operations: the argument 1 runs them; 0 (a button's release) does nothing. A bulk
    // operation's first 1 only arms it; the same address with /confirm runs it.
    const bool confirming = path.size() >= 2 && path.last() == QLatin1String("confirm");
    if (confirming)
        path.removeLast();
    // The whole path is tried as a name first; only then is its last part taken as a scene number.
    // A path whose shorter name is no scene operation falls through to the parameters.
    std::optional<Operation> op = OperationFromName(path.join(QLatin1Char('.')));
    int scene = 0;
    if (!op && path.size() >= 2) {
        const std::optional<Operation> withScene =
            OperationFromName(path.mid(0, path.size() - 1).join(QLatin1Char('.')));
        if (withScene && TakesScene(*withScene)) {
            bool numeric = false;
            scene = path.last().toInt(&numeric);
            if (!numeric || scene < 1 || scene > 4)
                return fail(ErrorCode::OutOfRange, QStringLiteral("the scene is 1 to 4"));
            op = withScene;
        }
    }
    if (op) {
        // The scene is 0 only when the address held no number, as a written one is 1 to 4.
        if (TakesScene(*op) && scene == 0)
            return fail(ErrorCode::Malformed,
                        QStringLiteral("the scene number ends the address: %1/<1-4>")
                            .arg(QString::fromUtf8(m.path)));
        // A second argument 1 forces it past the on-air guard.
        if (m.args.size() != 1 && m.args.size() != 2)
            return fail(ErrorCode::NotConfirmed,
                        QStringLiteral("send 1 to run %1").arg(OperationName(*op)));
        const std::optional<bool> force =
            m.args.size() == 2 ? forceArgument(m.args.at(1)) : std::optional<bool>(false);
        if (!force)
            return fail(ErrorCode::Malformed,
                        QStringLiteral("after the 1 only a 1 that forces it on air"));
        // A recall with a float is a fade over that many seconds; 0 still does nothing.
        const int type = m.args.first().typeId();
        // Only the type tells a fade from a plain recall: an int 1 recalls at once, a float 1.0
        // fades over one second. This has to stand before the truthy() test, which would take both
        // for a press.
        if (*op == Operation::SceneRecall && !confirming &&
            (type == QMetaType::Float || type == QMetaType::Double)) {
            action.request = OperationRequest{*op, camera, scene, *force};
            action.seconds = m.args.first().toDouble();
            if (action.seconds != 0.0)
                action.kind = Action::Fade;
            return action;
        }
        const bool bulk = NeedsConfirmation(*op);
        // Tested before the argument is looked at, so even the release of a bulk operation is
        // refused while the preference is off.
        if (bulk && !options_.bulkOperations)
            return fail(ErrorCode::NotAllowed,
                        QStringLiteral("%1 is off over OSC: the allow-list is no proof of who "
                                       "sends; the preference api/oscBulkOperations turns the "
                                       "bulk operations on")
                            .arg(OperationName(*op)));
        if (confirming && !bulk)
            return fail(ErrorCode::UnknownParameter,
                        QStringLiteral("%1 needs no confirmation").arg(OperationName(*op)));
        // A release leaves the action at Nothing, and neither arms nor uses up a confirmation.
        if (!truthy(m.args.first()))
            return action;
        action.request = OperationRequest{*op, camera, scene, *force};
        if (!bulk) {
            action.kind = Action::Run;
        } else if (!confirming) {
            action.kind = Action::Arm;
        } else if (takeArmed(sender, action.request)) {
            action.kind = Action::Run;
        } else {
            // The 8 bytes cut off are "/confirm", so the text names the address that arms.
            return fail(ErrorCode::NotConfirmed,
                        QStringLiteral("send %1 1 first, then this within %2 s")
                            .arg(QString::fromUtf8(m.path.left(m.path.size() - 8)))
                            .arg(options_.confirmWindowMs / 1000.0));
        }
        return action;
    }
    if (confirming)
        return fail(ErrorCode::UnknownParameter,
                    QStringLiteral("no operation %1").arg(path.join(QLatin1Char('.')).left(64)));

    // A number's fader: a float 0.0-1.0 over the limits in force.
    action.fader = path.size() >= 2 && path.last() == QLatin1String("fader");
    if (action.fader)
        path.removeLast();
    const ParameterInfo* p = find(path.join(QLatin1Char('.')));
    if (!p)
        return fail(ErrorCode::UnknownParameter,
                    QStringLiteral("no parameter %1").arg(path.join(QLatin1Char('.')).left(64)));
    action.parameter = p;
    if (action.fader && p->kind != ParameterKind::Number)
        return fail(ErrorCode::WrongType,
                    QStringLiteral("%1 is no number: it has no fader").arg(p->name));
    // Without arguments the address is a question; action.fader stays set and gives the answer the
    // same form.
    if (m.args.isEmpty()) {
        action.kind = Action::Ask;
        return action;
    }
    const std::optional<bool> force =
        m.args.size() == 2 ? forceArgument(m.args.at(1)) : std::optional<bool>(false);
    if (m.args.size() > 2 || !force)
        return fail(ErrorCode::Malformed,
                    QStringLiteral("one value per message, and a 1 after it to force it on air"));
    action.force = *force;
    // Whether it is taken is judged by the panel, by the state the whole bundle leaves.
    if (action.fader) {
        const QVariant& arg = m.args.first();
        const int type = arg.typeId();
        // Whole numbers are accepted too, so the two ends may be sent as int 0 and 1.
        if (type != QMetaType::Float && type != QMetaType::Double && type != QMetaType::Int &&
            type != QMetaType::LongLong)
            return fail(ErrorCode::WrongType,
                        QStringLiteral("%1's fader takes a float 0.0 to 1.0").arg(p->name));
        // The held value is needed only for the direction around skipped values; if the backend
        // has none, the fader is taken as coming from the minimum.
        const QMap<QString, Value> held = backend_.get(camera, {p->name});
        const Value now = held.value(p->name, Value(p->minimum));
        const std::optional<int> v = fromFader(
            *p, arg.toDouble(), std::holds_alternative<int>(now) ? std::get<int>(now) : p->minimum);
        if (!v)
            return fail(ErrorCode::OutOfRange,
                        QStringLiteral("%1's fader takes 0.0 to 1.0, not %2")
                            .arg(p->name)
                            .arg(arg.toDouble()));
        action.kind = Action::Set;
        action.value = *v;
        return action;
    }
    auto value = ValueFromOsc(*p, m.args.first());
    if (const Failure* f = std::get_if<Failure>(&value))
        return *f;
    action.kind = Action::Set;
    action.value = std::get<Value>(value);
    return action;
}

// /orvex/subscribe [i seconds] [s "fader"], /orvex/unsubscribe, /orvex/list, /orvex/info.
std::variant<OscServer::Action, Failure> OscServer::resolvePanelWide(const OscMessage& m) {
    const auto fail = [](ErrorCode code, const QString& message) {
        return Failure{code, message};
    };
    Action action;
    action.path = m.path;
    const QByteArray what = m.path.mid(kPrefix.size());
    if (what == "subscribe") {
        action.kind = Action::Subscribe;
        action.seconds = options_.defaultLeaseSeconds;
        // Arguments may come in either order, as each is told by its type; of two numbers the last
        // one counts.
        for (const QVariant& arg : m.args) {
            const int type = arg.typeId();
            if (type == QMetaType::QString && arg.toString() == QLatin1String("fader")) {
                action.fader = true;
            } else if (type == QMetaType::Int || type == QMetaType::LongLong ||
                       type == QMetaType::Float || type == QMetaType::Double) {
                action.seconds = arg.toDouble();
                // NaN would pass both comparisons, since each is false for it; isfinite() catches
                // it.
                if (!std::isfinite(action.seconds) || action.seconds < 1 ||
                    action.seconds > options_.maxLeaseSeconds)
                    return fail(ErrorCode::OutOfRange,
                                QStringLiteral("a lease is 1 to %1 seconds")
                                    .arg(options_.maxLeaseSeconds));
            } else {
                return fail(ErrorCode::Malformed,
                            QStringLiteral("/orvex/subscribe takes the lease in seconds and "
                                           "\"fader\""));
            }
        }
        return action;
    }
    if (!m.args.isEmpty())
        return fail(ErrorCode::Malformed,
                    QStringLiteral("%1 takes no argument").arg(QString::fromUtf8(m.path)));
    if (what == "unsubscribe")
        action.kind = Action::Unsubscribe;
    else if (what == "list")
        action.kind = Action::List;
    else if (what == "info")
        action.kind = Action::Info;
    else
        return fail(ErrorCode::UnknownParameter,
                    QStringLiteral("no address %1; parameters are /orvex/<camera>/<parameter>")
                        .arg(QString::fromUtf8(m.path.left(64))));
    return action;
}

// Renews or adds a subscription, known by address and reply port. Renewal comes before the limit
// is tested, so a full table still lets its members stay. It also replaces the form: a renewal
// without "fader" takes the subscriber back to plain values.
void OscServer::subscribe(const Action& a, Answers& answers) {
    dropExpired();
    const qint64 until = clock_.elapsed() + static_cast<qint64>(a.seconds * 1000);
    for (Subscriber& s : subscribers_) {
        if (s.address == answers.to && s.port == answers.port) {
            s.until = until;
            s.faders = a.fader;
            answers.send("/orvex/subscribed", {static_cast<int>(a.seconds)});
            return;
        }
    }
    if (subscribers_.size() >= options_.maxSubscribers) {
        answers.error(Failure{ErrorCode::TooManyClients,
                              QStringLiteral("at most %1 OSC subscribers at once")
                                  .arg(options_.maxSubscribers)},
                      a.path);
        return;
    }
    subscribers_.append({answers.to, answers.port, until, a.fader});
    answers.send("/orvex/subscribed", {static_cast<int>(a.seconds)});
}

// One message per parameter and per operation, then the end with their counts.
void OscServer::describe(Answers& answers) {
    for (const ParameterInfo& p : catalogue()) {
        QStringList members;
        for (const ChoiceMember& m : p.members)
            members << QStringLiteral("%1=%2").arg(m.name).arg(m.value);
        // replace() changes its string in place, so the address is built from a copy and the name
        // keeps its dots.
        QString path = p.name;
        answers.send("/orvex/list/parameter",
                     {p.name, QStringLiteral("/orvex/<camera>/") + path.replace('.', '/'),
                      KindName(p.kind), p.minimum, p.maximum, members.join(QLatin1Char(',')),
                      p.form, p.unit, p.available ? 1 : 0});
    }
    for (const Operation op : AllOperations()) {
        QString path = OperationName(op);
        path.replace('.', '/');
        if (TakesScene(op))
            path += QStringLiteral("/<1-4>");
        answers.send("/orvex/list/operation",
                     {OperationName(op), QStringLiteral("/orvex/<camera>/") + path,
                      NeedsConfirmation(op) ? 1 : 0});
    }
    // catalogue_ can be read directly, as the first loop has already had it loaded through
    // catalogue().
    answers.send("/orvex/list/end",
                 {static_cast<int>(catalogue_.size()), static_cast<int>(AllOperations().size())});
}

}  // namespace orvex::api
