#include "link/NetworkPort.h"

#include <QMetaObject>
#include <QTcpSocket>

#include "link/PortErrors.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

// How a network line's failures reach the panel's two text tables.
//
//   failure                                         panel code / error-word bit
//   ----------------------------------------------  -----------------------------------------
//   not "tcp://host:port" / "rfc2217://host:port"   IE_BADID, at open
//   refused, host unknown, no connection within     device lost (IE_NOPEN text), reported once;
//   the time-out, no answer to the COM-PORT         the session tries again every second
//   option within it, dropped, keep-alive expired
//   COM-PORT option refused by the server           CE_MODE, once per line: the line is used
//                                                   with the server's own settings
//   server answers another baud rate than asked     CE_MODE, once per answer
//
// Every box adds the line and the reason on a second line.

namespace orvex {

NetworkPort::NetworkPort() {
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    QObject::connect(&connectTimer_, &QTimer::timeout, &connectTimer_, [this] {
        if (state_ != State::Connecting)
            return;
        const bool tcpUp = socket_ && socket_->state() == QAbstractSocket::ConnectedState;
        fail(tcpUp ? QStringLiteral("no answer to the COM-PORT option (RFC 2217) within %1 s")
                         .arg(kConnectTimeoutMs / 1000)
                   : QStringLiteral("no connection within %1 s").arg(kConnectTimeoutMs / 1000));
    });
}

NetworkPort::~NetworkPort() {
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
    }
}

int NetworkPort::open(const QString& name, int rxQueue, int txQueue) {
    Q_UNUSED(rxQueue);
    Q_UNUSED(txQueue);
    NetworkLine line;
    QString why;
    if (!ParseNetworkLine(name, &line, &why)) {
        lineText_ = name.trimmed();
        reason_ = why;
        return IE_BADID;
    }
    const bool sameLine = line.text() == lineText_;
    if (sameLine && state_ == State::Open)
        return IE_OPEN;
    if (sameLine && state_ == State::Connecting)
        return 0;  // the attempt under way goes on
    if (!sameLine) {
        lossReported_ = false;
        refusalReported_ = false;
    }
    line_ = line;
    lineText_ = line.text();
    dropSocket();
    startConnection();
    return 0;
}

void NetworkPort::startConnection() {
    codec_ = TelnetCodec();
    received_.clear();
    lossPending_ = false;
    baudAnswersSeen_ = 0;
    state_ = State::Connecting;
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket_.get();
    QObject::connect(s, &QTcpSocket::connected, s, [this] { onConnected(); });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this] { onBytes(); });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] {
        onDisconnected(QStringLiteral("the server closed the connection"));
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            onDisconnected(QStringLiteral("the server closed the connection"));
        else
            onDisconnected(s->errorString());
    });
    connectTimer_.start();
    s->connectToHost(line_.host, line_.port);
}

void NetworkPort::onConnected() {
    if (state_ != State::Connecting || !socket_)
        return;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(socket_->socketDescriptor());
    const int idle = kKeepAliveIdleS, interval = kKeepAliveIntervalS, count = kKeepAliveCount;
    const unsigned int userTimeoutMs =
        (kKeepAliveIdleS + kKeepAliveIntervalS * kKeepAliveCount) * 1000;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // Written bytes that the peer never acknowledges end the connection in the same time.
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
    if (line_.kind == NetworkLine::Raw) {
        becomeOpen();
        return;
    }
    socket_->write(codec_.start());
}

void NetworkPort::onBytes() {
    if (!socket_)
        return;
    const QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty())
        return;
    QByteArray data;
    if (line_.kind == NetworkLine::Raw) {
        data = bytes;
    } else {
        QByteArray reply;
        codec_.receive(bytes.constData(), static_cast<int>(bytes.size()), &data, &reply);
        if (!reply.isEmpty())
            socket_->write(reply);
    }
    const qsizetype room = kMaxReceiveHeld - received_.size();
    if (data.size() > room) {
        errorWord_ |= CE_RXOVER;
        data.truncate(room);
    }
    received_ += data;
    if (line_.kind == NetworkLine::Rfc2217)
        checkNegotiation();
    if (!data.isEmpty())
        reportReadyRead();
}

void NetworkPort::checkNegotiation() {
    const TelnetCodec::ComPort cp = codec_.comPort();
    if (state_ == State::Connecting && cp != TelnetCodec::ComPort::Asked)
        becomeOpen();
    if (cp == TelnetCodec::ComPort::Refused && !refusalReported_) {
        refusalReported_ = true;
        errorWord_ |= CE_MODE;
        reason_ = QStringLiteral(
            "the server refused the COM-PORT option (RFC 2217); the line "
            "keeps the server's own settings");
        reportFault();
    }
    if (codec_.baudAnswers() != baudAnswersSeen_) {
        baudAnswersSeen_ = codec_.baudAnswers();
        if (codec_.answeredBaud() != codec_.askedBaud()) {
            errorWord_ |= CE_MODE;
            reason_ = QStringLiteral("the server set %1 baud instead of %2")
                          .arg(codec_.answeredBaud())
                          .arg(codec_.askedBaud());
            reportFault();
        }
    }
}

void NetworkPort::becomeOpen() {
    connectTimer_.stop();
    state_ = State::Open;
    lossReported_ = false;
    sendSettings();
    reportOpened();
}

void NetworkPort::sendSettings() {
    if (line_.kind != NetworkLine::Rfc2217 || codec_.comPort() != TelnetCodec::ComPort::Accepted)
        return;
    QByteArray out;
    if (haveSettings_)
        out += codec_.lineSettings(settings_);
    // The server may never answer DTR on a line without modem signals: nothing waits for it.
    if (dtrSet_)
        out += codec_.dtr(dtrRaised_);
    sendLine(out);
}

void NetworkPort::sendLine(const QByteArray& bytes) {
    if (socket_ && !bytes.isEmpty())
        socket_->write(bytes);
}

void NetworkPort::onDisconnected(const QString& reason) {
    if (state_ != State::Open && state_ != State::Connecting)
        return;
    if (lossPending_)
        return;
    onBytes();
    if (state_ == State::Open && !received_.isEmpty()) {
        // What the camera said before the line went still reaches the link; the loss counts
        // once it has been read.
        lossPending_ = true;
        reason_ = reason;
        dropSocket();
        return;
    }
    fail(reason);
}

void NetworkPort::fail(const QString& reason) {
    if (state_ != State::Open && state_ != State::Connecting)
        return;
    connectTimer_.stop();
    dropSocket();
    state_ = State::Lost;
    lossPending_ = false;
    received_.clear();
    reason_ = reason;
    if (!lossReported_) {
        lossReported_ = true;
        reportLost();
    }
}

void NetworkPort::dropSocket() {
    if (!socket_)
        return;
    QTcpSocket* s = socket_.release();
    s->disconnect();
    s->abort();
    s->deleteLater();  // may be inside one of its own signals
}

int NetworkPort::close() {
    if (state_ == State::Closed)
        return IE_NOPEN;
    connectTimer_.stop();
    if (socket_) {
        // Let what was written (the DTR drop) leave before the connection ends.
        QTcpSocket* s = socket_.release();
        s->disconnect();
        if (s->state() == QAbstractSocket::ConnectedState) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QTimer::singleShot(2000, s, [s] {
                s->abort();
                s->deleteLater();
            });
            s->disconnectFromHost();
        } else {
            s->abort();
            s->deleteLater();
        }
    }
    state_ = State::Closed;
    lossPending_ = false;
    lossReported_ = false;
    received_.clear();
    return 0;
}

bool NetworkPort::isOpen() const {
    return state_ == State::Open;
}

int NetworkPort::flush(int queue) {
    if (state_ == State::Closed)
        return IE_NOPEN;
    if (queue == 1) {
        if (socket_ && !lossPending_)
            onBytes();
        received_.clear();
    }
    return 0;
}

int NetworkPort::setState(const LineSettings& settings) {
    if (state_ == State::Closed)
        return IE_NOPEN;
    settings_ = settings;
    haveSettings_ = true;
    if (state_ == State::Open && line_.kind == NetworkLine::Rfc2217 &&
        codec_.comPort() == TelnetCodec::ComPort::Accepted)
        sendLine(codec_.lineSettings(settings));
    return 0;
}

int NetworkPort::setDtr(bool raised) {
    if (state_ == State::Closed)
        return IE_NOPEN;
    dtrRaised_ = raised;
    dtrSet_ = true;
    if (state_ == State::Open && line_.kind == NetworkLine::Rfc2217 &&
        codec_.comPort() == TelnetCodec::ComPort::Accepted)
        sendLine(codec_.dtr(raised));
    return 0;
}

int NetworkPort::read(char* buffer, int maxBytes) {
    if (state_ != State::Open)
        return -1;
    const int n = static_cast<int>(std::min<qsizetype>(received_.size(), maxBytes));
    std::copy(received_.constBegin(), received_.constBegin() + n, buffer);
    received_.remove(0, n);
    if (lossPending_ && received_.isEmpty()) {
        QMetaObject::invokeMethod(
            &connectTimer_,
            [this] {
                if (lossPending_) {
                    lossPending_ = false;
                    fail(reason_);
                }
            },
            Qt::QueuedConnection);
    }
    return n;
}

int NetworkPort::write(const QByteArray& bytes) {
    // The head frame waits for the line to come back, also while an attempt to reopen it is
    // under way: the loss was reported, nothing is reported twice.
    if (state_ == State::Lost || lossPending_ || (state_ == State::Connecting && lossReported_))
        return -1;
    if (state_ != State::Open || !socket_) {
        errorWord_ |= CE_UNNAMED;
        return -1;
    }
    const QByteArray wire = line_.kind == NetworkLine::Rfc2217 ? codec_.encode(bytes) : bytes;
    if (socket_->write(wire) != wire.size()) {
        reason_ = socket_->errorString();
        errorWord_ |= CE_UNNAMED;
        return -1;
    }
    return static_cast<int>(bytes.size());
}

quint16 NetworkPort::takeErrorWord() {
    const quint16 word = errorWord_;
    errorWord_ = 0;
    return word;
}

QString NetworkPort::failureDetail() const {
    if (lineText_.isEmpty())
        return QString();
    return reason_.isEmpty() ? lineText_ : lineText_ + QStringLiteral(": ") + reason_;
}

}  // namespace orvex
