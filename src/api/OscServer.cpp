#include "api/OscServer.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include "api/Values.h"

namespace orvex::api {

namespace {

const QByteArray kPrefix = QByteArrayLiteral("/orvex/");
constexpr int kDatagramsPerTurn = 256;  // then the event loop gets its turn again
constexpr int kMaxDatagramBytes = 64 * 1024;

QHostAddress plain(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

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

// The force argument after a value or a button's 1: 1 or 0 (or true/false), nothing else.
std::optional<bool> forceArgument(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::Double) {
        if (v.toDouble() == 0.0 || v.toDouble() == 1.0)
            return v.toDouble() == 1.0;
    }
    return std::nullopt;
}

}  // namespace

OscServer::OscServer(ControlBackend& backend, OscOptions options, QObject* parent)
    : QObject(parent), backend_(backend), options_(std::move(options)) {
    clock_.start();
    connect(&backend_, &ControlBackend::catalogueChanged, this,
            [this] { catalogueValid_ = false; });
}

OscServer::~OscServer() {
    close();
}

bool OscServer::listen(QString* error) {
    close();
    socket_ = std::make_unique<QUdpSocket>();
    if (!socket_->bind(options_.address, options_.port)) {
        if (error)
            *error = QStringLiteral("OSC server on %1 port %2: %3")
                         .arg(options_.address.toString())
                         .arg(options_.port)
                         .arg(socket_->errorString());
        socket_.reset();
        return false;
    }
    connect(socket_.get(), &QUdpSocket::readyRead, this, &OscServer::readPending);
    return true;
}

void OscServer::close() {
    socket_.reset();
}

bool OscServer::isListening() const {
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

quint16 OscServer::port() const {
    return socket_ ? socket_->localPort() : 0;
}

bool OscServer::accepts(const QHostAddress& sender) const {
    const QHostAddress s = plain(sender);
    if (options_.loopbackTrusted && s.isLoopback())
        return true;
    for (const QHostAddress& a : options_.allowList)
        if (plain(a) == s)
            return true;
    return false;
}

void OscServer::readPending() {
    for (int n = 0; socket_ && socket_->hasPendingDatagrams(); ++n) {
        if (n == kDatagramsPerTurn) {
            QTimer::singleShot(0, this, &OscServer::readPending);
            return;
        }
        const QNetworkDatagram d = socket_->receiveDatagram(kMaxDatagramBytes);
        if (!d.isValid())
            continue;
        for (const Datagram& answer :
             handle(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())))
            socket_->writeDatagram(answer.bytes, answer.to, answer.port);
    }
}

QList<OscServer::Datagram> OscServer::handle(const QByteArray& packet, const QHostAddress& from,
                                             quint16 fromPort) {
    QList<Datagram> out;
    if (!accepts(from)) {
        // Unknown senders get nothing back: an answer would make the panel a reflector.
        const QString key = plain(from).toString();
        if (!refused_.contains(key) && refused_.size() < 256) {
            refused_.append(key);
            emit refusedSender(from);
        }
        return out;
    }
    const quint16 replyTo = options_.replyPort ? options_.replyPort : fromPort;
    auto error = [&](ErrorCode code, const QString& message, const QByteArray& path) {
        out.append({EncodeOscMessage("/orvex/error", {ErrorCodeName(code), message,
                                                      QString::fromUtf8(path.left(256))}),
                    from, replyTo});
    };
    const QString key = plain(from).toString();
    const qint64 now = clock_.elapsed();
    const double rate = options_.messagesPerSecond;
    if (!senders_.contains(key)) {
        // A storm of spoofed addresses cannot grow this without end.
        if (senders_.size() >= 1024)
            senders_.clear();
        senders_.insert(key, Sender{rate, now, -1000000});
    }
    Sender& sender = senders_[key];
    sender.allowance = std::min(rate, sender.allowance + (now - sender.lastRefill) * rate / 1000.0);
    sender.lastRefill = now;
    if (sender.allowance < 1.0) {
        if (now - sender.lastTooFastAnswer >= 1000) {
            sender.lastTooFastAnswer = now;
            error(ErrorCode::TooFast,
                  QStringLiteral("at most %1 messages a second").arg(options_.messagesPerSecond),
                  {});
        }
        return out;
    }
    sender.allowance -= 1.0;
    QString why;
    const auto messages = DecodeOscPacket(packet, &why);
    if (!messages) {
        error(ErrorCode::Malformed, why, {});
        return out;
    }
    for (const OscMessage& m : *messages)
        handleMessage(m, out, from, replyTo);
    return out;
}

const ParameterInfo* OscServer::find(const QString& name) {
    if (!catalogueValid_) {
        catalogue_ = backend_.catalogue();
        catalogueValid_ = true;
    }
    for (const ParameterInfo& p : catalogue_)
        if (p.name == name)
            return &p;
    return nullptr;
}

void OscServer::handleMessage(const OscMessage& m, QList<Datagram>& out, const QHostAddress& from,
                              quint16 replyTo) {
    auto error = [&](ErrorCode code, const QString& message) {
        out.append({EncodeOscMessage("/orvex/error", {ErrorCodeName(code), message,
                                                      QString::fromUtf8(m.path.left(256))}),
                    from, replyTo});
    };
    if (!m.path.startsWith(kPrefix)) {
        error(ErrorCode::UnknownParameter, QStringLiteral("addresses start with /orvex/<camera>/"));
        return;
    }
    const QList<QByteArray> parts = m.path.mid(kPrefix.size()).split('/');
    bool ok = false;
    const int camera = parts.value(0).toInt(&ok);
    if (!ok || parts.value(0).startsWith('+') || parts.value(0).startsWith('-') ||
        parts.size() < 2) {
        error(ErrorCode::Malformed, QStringLiteral("addresses are /orvex/<camera>/<parameter>"));
        return;
    }
    if (camera < 0 || camera >= kCameraCount) {
        error(ErrorCode::OutOfRange, QStringLiteral("the camera is 0 to %1").arg(kCameraCount - 1));
        return;
    }
    QStringList path;
    for (qsizetype i = 1; i < parts.size(); ++i)
        path << QString::fromUtf8(parts[i]);

    // The mixer's tally of the camera, a question only.
    if (path == QStringList{QStringLiteral("tally")}) {
        const Tally t = backend_.tally(camera);
        if (!m.args.isEmpty())
            error(ErrorCode::Malformed, QStringLiteral("the tally is asked, not set"));
        else if (t == Tally::NotSetUp)
            error(ErrorCode::NotAvailable, QStringLiteral("the panel hears no tally"));
        else
            out.append({EncodeOscMessage(m.path, {TallyName(t)}), from, replyTo});
        return;
    }

    // Operations: the argument 1 is the confirmation; 0 (a button's release) does nothing.
    std::optional<Operation> op = OperationFromName(path.join(QLatin1Char('.')));
    int scene = 0;
    if (!op && path.size() >= 2) {
        const std::optional<Operation> withScene =
            OperationFromName(path.mid(0, path.size() - 1).join(QLatin1Char('.')));
        if (withScene && TakesScene(*withScene)) {
            bool numeric = false;
            scene = path.last().toInt(&numeric);
            if (!numeric || scene < 1 || scene > 4) {
                error(ErrorCode::OutOfRange, QStringLiteral("the scene is 1 to 4"));
                return;
            }
            op = withScene;
        }
    }
    if (op) {
        if (TakesScene(*op) && scene == 0) {
            error(ErrorCode::Malformed,
                  QStringLiteral("the scene number ends the address: %1/<1-4>")
                      .arg(QString::fromUtf8(m.path)));
            return;
        }
        // A second argument 1 forces it past the on-air guard.
        if (m.args.size() != 1 && m.args.size() != 2) {
            error(ErrorCode::NotConfirmed,
                  QStringLiteral("send 1 to run %1").arg(OperationName(*op)));
            return;
        }
        const std::optional<bool> force =
            m.args.size() == 2 ? forceArgument(m.args.at(1)) : std::optional<bool>(false);
        if (!force) {
            error(ErrorCode::Malformed, QStringLiteral("after the 1 only 1 forces it on air"));
            return;
        }
        if (!truthy(m.args.first()))
            return;
        if (const Outcome o = backend_.run(OperationRequest{*op, camera, scene, *force}))
            error(o->code, o->message);
        return;
    }

    const ParameterInfo* p = find(path.join(QLatin1Char('.')));
    if (!p) {
        error(ErrorCode::UnknownParameter,
              QStringLiteral("no parameter %1").arg(path.join(QLatin1Char('.')).left(64)));
        return;
    }
    if (m.args.isEmpty()) {
        const QMap<QString, Value> values = backend_.get(camera, {p->name});
        const auto it = values.constFind(p->name);
        if (it == values.constEnd()) {
            error(ErrorCode::Failed, QStringLiteral("no value for %1").arg(p->name));
            return;
        }
        const QVariant answer = std::holds_alternative<int>(*it) ? QVariant(std::get<int>(*it))
                                                                 : QVariant(std::get<QString>(*it));
        out.append({EncodeOscMessage(m.path, {answer}), from, replyTo});
        return;
    }
    const std::optional<bool> force =
        m.args.size() == 2 ? forceArgument(m.args.at(1)) : std::optional<bool>(false);
    if (m.args.size() > 2 || !force) {
        error(ErrorCode::Malformed,
              QStringLiteral("one value per message, and 1 after it to force it on air"));
        return;
    }
    if (!p->available) {
        error(ErrorCode::NotAvailable,
              QStringLiteral("%1 does not apply in this control mode").arg(p->name));
        return;
    }
    auto value = ValueFromOsc(*p, m.args.first());
    if (const Failure* f = std::get_if<Failure>(&value)) {
        error(f->code, f->message);
        return;
    }
    const QMap<QString, Failure> failed =
        backend_.set(camera, {{p->name, std::get<Value>(value)}}, *force);
    if (!failed.isEmpty())
        error(failed.first().code, failed.first().message);
}

}  // namespace orvex::api
