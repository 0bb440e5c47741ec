/*
 * Receives mixer packets on one UDP or TCP socket and turns them into lamps, the on-air state and
 * counters. configure closes the old sockets, resets all state and then opens the socket the
 * protocol needs. Datagrams pass through readDatagrams and takeDatagram, stream bytes through
 * acceptClients and readClient, and both paths meet in takePacket once withinRate has let them by.
 * takePacket updates the board, the counters and the silence timer, and emits changed when a lamp
 * may differ. Long input is handled in slices, with zero-length timers bringing the rest back
 * through the event loop.
 */
#include "app/tally/TallyService.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace orvex {

using namespace tally;

namespace {

// A 5.0 packet is at most 2048 bytes; nothing larger is read off the socket.
constexpr int kMaxDatagramBytes = 4096;
// What the kernel may hold for one TCP client before it slows the sender down.
constexpr qint64 kTcpReadBuffer = 256 * 1024;
// A 3.1 router sends one datagram per display: a refresh of a few hundred of them arrives at
// once, while the windows may be busy for a moment.
constexpr int kUdpReceiveBuffer = 1024 * 1024;
// The counters in the preferences move at most this often.
constexpr int kCountersMs = 250;

// A listener on all interfaces may see an IPv4 sender as an IPv4-mapped IPv6 address. Reducing
// both forms to IPv4 lets the allow-list and the per-sender rates treat them as one host.
QHostAddress plain(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

}  // namespace

QString TallyLampName(TallyLamp lamp) {
    switch (lamp) {
        case TallyLamp::None:
            return QString();
        case TallyLamp::NoTally:
            return QStringLiteral("no tally");
        case TallyLamp::Off:
            return QStringLiteral("off");
        case TallyLamp::Preview:
            return QStringLiteral("preview");
        case TallyLamp::Programme:
            return QStringLiteral("on air");
    }
    return QString();
}

TallyService::TallyService(QObject* parent) : QObject(parent) {
    clock_.start();
    silence_.setSingleShot(true);
    // Only heard_ falls here; the board keeps its state, so lamp gives NoTally while onAir still
    // answers from the last packet.
    connect(&silence_, &QTimer::timeout, this, [this] {
        heard_ = false;
        emit changed();
    });
    countersTimer_.setSingleShot(true);
    countersTimer_.setInterval(kCountersMs);
    connect(&countersTimer_, &QTimer::timeout, this, &TallyService::countersChanged);
}

TallyService::~TallyService() {
    stop();
}

void TallyService::stop() {
    udp_.reset();
    // Destroying the server destroys its sockets, and their disconnected signals would call back
    // into readClient and readers_ in the middle of the teardown, so they are cut off first.
    for (QTcpSocket* socket : readers_.keys())
        socket->disconnect(this);
    readers_.clear();
    tcp_.reset();  // its client sockets are its children
}

bool TallyService::configure(const TallyConfig& config, QString* error) {
    // The old socket must be gone before the new one binds, or the same port could still be taken.
    stop();
    config_ = config;
    allowList_.clear();
    for (const QString& a : config.allowList) {
        const QHostAddress address(a);
        if (!address.isNull())
            allowList_ << plain(address);
    }
    board_.configure(config);
    counters_ = TallyCounters{};
    // Every sender starts again with a full allowance.
    senders_.clear();
    heard_ = false;
    silence_.stop();
    emit changed();
    emit countersChanged();
    // Being switched off counts as success, with no socket open.
    if (!config.enabled)
        return true;

    const QHostAddress address(config.listenAddress);
    QString why;
    if (config.protocol == TallyProtocol::Umd5Tcp) {
        tcp_ = std::make_unique<QTcpServer>();
        // A socket we listen on never goes through a proxy of the environment (asking for
        // one would also hold up the start for the system's proxy lookup).
        tcp_->setProxy(QNetworkProxy::NoProxy);
        tcp_->setMaxPendingConnections(kMaxTcpClients);
        if (tcp_->listen(address, config.port)) {
            connect(tcp_.get(), &QTcpServer::newConnection, this, &TallyService::acceptClients);
            return true;
        }
        why = tcp_->errorString();
        tcp_.reset();
    } else {
        udp_ = std::make_unique<QUdpSocket>();
        udp_->setProxy(QNetworkProxy::NoProxy);
        if (udp_->bind(address, config.port)) {
            // The option needs an existing socket, so it is set after bind; before that it would
            // have no effect.
            udp_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                  kUdpReceiveBuffer);
            connect(udp_.get(), &QUdpSocket::readyRead, this, &TallyService::readDatagrams);
            return true;
        }
        why = udp_->errorString();
        udp_.reset();
    }
    // config_ stays in force after a failure, so an enabled but unbound service shows NoTally
    // rather than None.
    if (error)
        *error = QStringLiteral("Tally (%1) on %2 port %3: %4")
                     .arg(ProtocolName(config.protocol), config.listenAddress)
                     .arg(config.port)
                     .arg(why);
    return false;
}

bool TallyService::listening() const {
    return udp_ || (tcp_ && tcp_->isListening());
}

quint16 TallyService::port() const {
    if (udp_)
        return udp_->localPort();
    return tcp_ ? tcp_->serverPort() : 0;
}

TallyLamp TallyService::lamp(int camera) const {
    // The range check also protects the board, which indexes its array unchecked.
    if (!config_.enabled || camera < 0 || camera >= kCameras)
        return TallyLamp::None;
    if (!heard_)
        return TallyLamp::NoTally;
    const CameraTally& t = board_.camera(camera);
    if (t.programme)
        return TallyLamp::Programme;
    return t.preview ? TallyLamp::Preview : TallyLamp::Off;
}

bool TallyService::onAir(int camera) const {
    return config_.enabled && camera >= 0 && camera < kCameras && board_.camera(camera).programme;
}

bool TallyService::accepts(const QHostAddress& sender) const {
    return allowList_.isEmpty() || allowList_.contains(plain(sender));
}

// An allowance that refills with time: 2000 packets a second is 2 per millisecond, so a sender
// that has used everything up may send 20 more after 10 ms. The cap of 2000 limits a burst after a
// long pause. Dropped packets cost nothing.
bool TallyService::withinRate(const QHostAddress& sender) {
    const qint64 now = clock_.elapsed();
    Sender& s = senders_[plain(sender).toString()];
    s.allowance = std::min<double>(kPacketsPerSecond,
                                   s.allowance + (now - s.lastRefill) * kPacketsPerSecond / 1000.0);
    s.lastRefill = now;
    if (s.allowance < 1) {
        ++counters_.flooded;
        countersMoved();
        return false;
    }
    s.allowance -= 1;
    return true;
}

void TallyService::takeDatagram(QByteArrayView datagram, const QHostAddress& from) {
    if (!config_.enabled)
        return;
    // The allow-list comes before the rate, so a refused sender never gets an entry in senders_.
    if (!accepts(from)) {
        ++counters_.refused;
        counters_.lastRefused = plain(from).toString();
        countersMoved();
        return;
    }
    if (withinRate(from))
        takePacket(datagram, false);
}

void TallyService::takePacket(QByteArrayView packet, bool fromStream) {
    Verdict verdict = Verdict::Malformed;
    QString problem;
    bool moved = false;
    if (config_.protocol == TallyProtocol::Umd31) {
        const Umd31Datagram d = ParseUmd31(packet);
        verdict = d.verdict;
        problem = d.problem;
        if (verdict == Verdict::Accepted)
            moved = board_.take(d);
    } else {
        // Stream packets were already unframed by the reader; a datagram may still carry its
        // DLE/STX framing.
        const Umd5Packet p = fromStream ? ParseUmd5(packet) : ParseUmd5Datagram(packet);
        verdict = p.verdict;
        problem = p.problem;
        if (verdict == Verdict::Accepted)
            moved = board_.take(p);
    }
    switch (verdict) {
        case Verdict::Accepted:
            ++counters_.accepted;
            break;
        case Verdict::Ignored:
            ++counters_.ignored;
            break;
        case Verdict::Malformed:
            ++counters_.malformed;
            counters_.lastProblem = problem;
            break;
    }
    countersMoved();
    // Ignored and malformed packets do not count as hearing the mixer, so they cannot hold off "no
    // tally".
    if (verdict != Verdict::Accepted)
        return;
    const bool wasHeard = heard_;
    heardNow();
    // The first packet after a silence may repeat the old tally, yet the lamps still have to leave
    // NoTally.
    if (moved || !wasHeard)
        emit changed();
}

void TallyService::heardNow() {
    heard_ = true;
    // start on a running timer begins the wait afresh, so it fires only after an unbroken silence.
    // With 0 it is never started and heard_ holds until the next configure.
    if (config_.silenceMs > 0)
        silence_.start(config_.silenceMs);
}

void TallyService::countersMoved() {
    // A running timer is left alone: restarting it on each packet would postpone the signal for as
    // long as traffic flows.
    if (!countersTimer_.isActive())
        countersTimer_.start();
}

void TallyService::readDatagrams() {
    // udp_ is tested because a call queued below may arrive after stop has closed the socket.
    for (int n = 0; udp_ && udp_->hasPendingDatagrams(); ++n) {
        // 600 waiting datagrams take three turns: 256, 256 and 88.
        if (n == kDatagramsPerTurn) {
            QTimer::singleShot(0, this, &TallyService::readDatagrams);
            return;
        }
        const QNetworkDatagram d = udp_->receiveDatagram(kMaxDatagramBytes);
        if (d.isValid())
            takeDatagram(d.data(), d.senderAddress());
    }
}

void TallyService::acceptClients() {
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        // A client over the limit is counted as flooded, one off the allow-list as refused, even
        // when both apply.
        if (!accepts(socket->peerAddress()) || readers_.size() >= kMaxTcpClients) {
            if (!accepts(socket->peerAddress())) {
                ++counters_.refused;
                counters_.lastRefused = plain(socket->peerAddress()).toString();
            } else {
                ++counters_.flooded;
            }
            countersMoved();
            // No signal of this socket is connected yet, so aborting it does not reach readClient.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kTcpReadBuffer);
        // Each connection needs its own reader, since a packet may be split across reads. It goes
        // in before the first readClient, which does nothing for a socket it does not find.
        readers_.insert(socket, Umd5StreamReader{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Picks up what arrived along with the close, as from a mixer that connects for each
            // message; it has to run before the reader is removed.
            readClient(socket);
            readers_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected would otherwise wait for the next
        // signal.
        readClient(socket);
    }
}

void TallyService::readClient(QTcpSocket* socket) {
    const auto it = readers_.find(socket);
    if (it == readers_.end())
        return;
    const QByteArray bytes = socket->read(kTcpBytesPerTurn);
    // The reader keeps a running total, so only the difference belongs to this read.
    const int discardedBefore = it->discarded();
    const QList<QByteArray> packets = it->feed(bytes);
    const int discarded = it->discarded() - discardedBefore;
    if (discarded > 0) {
        counters_.malformed += discarded;
        counters_.lastProblem = QStringLiteral("bytes outside a DLE/STX packet");
        countersMoved();
    }
    const QHostAddress from = socket->peerAddress();
    for (const QByteArray& p : packets)
        if (withinRate(from))
            takePacket(p, true);
    // With the socket as context, the queued call is dropped if the socket is destroyed first.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [this, socket] { readClient(socket); });
}

}  // namespace orvex
