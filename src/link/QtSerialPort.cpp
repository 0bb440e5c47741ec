#include "link/QtSerialPort.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <termios.h>
#endif

#include "link/DeviceHolders.h"
#include "link/PortErrors.h"

// How Qt SerialPort's errors reach the panel's two text tables.
//
//   Qt error                          where it occurs        panel code / error-word bit
//   --------------------------------  ---------------------  ------------------------------------
//   DeviceNotFoundError               open                   IE_BADID   "device name is invalid"
//   PermissionError, OpenError        open                   IE_OPEN    "already open" (held by
//                                                                       another program, or no
//                                                                       access: see the reason
//                                                                       line)
//   any other error                   open                   IE_NOPEN   "device cannot be opened"
//   UnsupportedOperationError         setting the speed      IE_BAUDRATE
//   UnsupportedOperationError         setting 8 data bits    IE_BYTESIZE
//   any error                         parity/stop/flow       IE_DEFAULT
//   any error                         flush, DTR, close      IE_NOPEN
//   UnsupportedOperationError         DTR (pseudo-terminal)  none: a line without modem
//                                                            signals is used as it is
//   ReadError, ResourceError          while open             device lost: the port is closed and
//                                                            the owner told once (IE_NOPEN text)
//   (device node gone, or the line    while open, checked    device lost, as above
//   driver refusing its settings)     once a second of
//                                     silence
//   WriteError, TimeoutError,         while open             CE_UNNAMED: the unknown-cause text
//   UnknownError, other                                      with the system's reason, shown at
//                                                            once even when write() had returned
//                                                            (once, until bytes go out again)
//
// Qt 6 no longer reports parity, framing or break conditions, so those bits never arise here.
// Every box adds the device path and the system's reason on a second line; for a lost device
// that line reads "/dev/ttyUSB0: device lost or removed (Input/output error)".

namespace orvex {

QString ResolveDevice(const QString& portName) {
    const QByteArray override = qgetenv(("ORVX_" + portName.toUpper()).toLatin1().constData());
    if (!override.isEmpty())
        return QString::fromLocal8Bit(override);
#ifdef Q_OS_WIN
    return portName;
#else
    if (portName.size() == 4 && portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        const int n = portName.at(3).digitValue();
        if (n >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return portName;
#endif
}

namespace {

constexpr int kProbeMs = 1000;

}  // namespace

QtSerialPort::QtSerialPort() {
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
        heardSinceProbe_ = true;
        reportReadyRead();
    });
    QObject::connect(&port_, &QSerialPort::bytesWritten, &port_,
                     [this] { writeErrorReported_ = false; });
    probe_.setInterval(kProbeMs);
    QObject::connect(&probe_, &QTimer::timeout, &port_, [this] { probe(); });
}

QtSerialPort::~QtSerialPort() {
    if (port_.isOpen())
        port_.close();
}

void QtSerialPort::remember(const QString& reason) {
    reason_ = reason;
}

int QtSerialPort::open(const QString& name, int rxQueue, int txQueue) {
    Q_UNUSED(txQueue);
    return openDevice(name, rxQueue, false);
}

int QtSerialPort::reopen(const QString& name, int rxQueue, int txQueue) {
    Q_UNUSED(txQueue);
    return openDevice(name, rxQueue, true);
}

int QtSerialPort::openDevice(const QString& name, int rxQueue, bool refuseShared) {
    if (port_.isOpen() && !lost_)
        return IE_OPEN;
    if (port_.isOpen())
        port_.close();
    lost_ = false;
    errorWord_ = 0;
    writeErrorReported_ = false;
    device_ = ResolveDevice(name);
    // The port layer locks the device under the name it is given and opens it exclusively
    // (TIOCEXCL): by its canonical path, two names for one device (a link, a by-id name) lock
    // the same file.
    const QString canonical = CanonicalDevicePath(device_);
    port_.setPortName(canonical);
    port_.setReadBufferSize(rxQueue);
    if (port_.open(QIODevice::ReadWrite)) {
        // Root is not kept out by TIOCEXCL, and a name the system gave again (a pseudo-
        // terminal's number, an adapter found anew) may lead to another program's line.
        const QStringList others = refuseShared ? OtherHolders(canonical) : QStringList();
        if (!others.isEmpty()) {
            port_.close();
            remember(QStringLiteral("in use by another program: %1; the panel does not share "
                                    "it and tries again every second")
                         .arg(others.join(QStringLiteral(", "))));
            return IE_OPEN;
        }
        reason_.clear();
        heardSinceProbe_ = false;
        probe_.start();
        return 0;
    }
    const QSerialPort::SerialPortError e = port_.error();
    remember(port_.errorString());
    port_.clearError();
    switch (e) {
        case QSerialPort::DeviceNotFoundError:
            return IE_BADID;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError: {
            const QString holder = LockHolder(canonical);
            if (!holder.isEmpty())
                remember(QStringLiteral("locked by %1").arg(holder));
            return IE_OPEN;
        }
        default:
            return IE_NOPEN;
    }
}

int QtSerialPort::close() {
    probe_.stop();
    if (!port_.isOpen())
        return IE_NOPEN;
    port_.close();
    return 0;
}

bool QtSerialPort::isOpen() const {
    return port_.isOpen() && !lost_;
}

int QtSerialPort::flush(int queue) {
    if (!isOpen())
        return IE_NOPEN;
    const auto direction = queue == 0 ? QSerialPort::Output : QSerialPort::Input;
    if (port_.clear(direction))
        return 0;
    remember(port_.errorString());
    return IE_NOPEN;
}

int QtSerialPort::setState(const LineSettings& s) {
    if (!isOpen())
        return IE_NOPEN;
    if (!port_.setBaudRate(s.baud)) {
        remember(port_.errorString());
        return IE_BAUDRATE;
    }
    if (s.dataBits != 8 || !port_.setDataBits(QSerialPort::Data8)) {
        remember(port_.errorString());
        return IE_BYTESIZE;
    }
    const QSerialPort::Parity parity = s.parity == 'E'   ? QSerialPort::EvenParity
                                       : s.parity == 'O' ? QSerialPort::OddParity
                                       : s.parity == 'M' ? QSerialPort::MarkParity
                                       : s.parity == 'S' ? QSerialPort::SpaceParity
                                                         : QSerialPort::NoParity;
    const QSerialPort::StopBits stop =
        s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!port_.setParity(parity) || !port_.setStopBits(stop) ||
        !port_.setFlowControl(QSerialPort::NoFlowControl)) {
        remember(port_.errorString());
        return IE_DEFAULT;
    }
    return 0;
}

int QtSerialPort::setDtr(bool raised) {
    if (!isOpen())
        return IE_NOPEN;
    if (port_.setDataTerminalReady(raised))
        return 0;
    const bool noModemLines = port_.error() == QSerialPort::UnsupportedOperationError;
    remember(port_.errorString());
    port_.clearError();
    return noModemLines ? 0 : IE_NOPEN;
}

int QtSerialPort::read(char* buffer, int maxBytes) {
    if (!isOpen())
        return -1;
    const qint64 n = port_.read(buffer, maxBytes);
    return n < 0 ? -1 : static_cast<int>(n);
}

int QtSerialPort::write(const QByteArray& bytes) {
    if (!isOpen()) {
        errorWord_ |= CE_UNNAMED;
        return -1;
    }
    if (port_.write(bytes) != bytes.size()) {
        remember(port_.errorString());
        errorWord_ |= CE_UNNAMED;
        return -1;
    }
    port_.flush();
    return static_cast<int>(bytes.size());
}

quint16 QtSerialPort::takeErrorWord() {
    const quint16 word = errorWord_;
    errorWord_ = 0;
    return word;
}

QString QtSerialPort::failureDetail() const {
    if (device_.isEmpty())
        return QString();
    return reason_.isEmpty() ? device_ : device_ + QStringLiteral(": ") + reason_;
}

void QtSerialPort::probe() {
    if (!isOpen())
        return;
    if (heardSinceProbe_) {
        heardSinceProbe_ = false;
        return;
    }
    QString gone;
    if (!QFileInfo::exists(device_))
        gone = QString::fromLocal8Bit(std::strerror(ENOENT));
#ifndef Q_OS_WIN
    termios t{};
    if (gone.isEmpty() && ::tcgetattr(static_cast<int>(port_.handle()), &t) != 0)
        gone = QString::fromLocal8Bit(std::strerror(errno));
#endif
    if (gone.isEmpty())
        return;
    remember(gone);
    markLost();
}

void QtSerialPort::markLost() {
    if (lost_)
        return;
    lost_ = true;
    probe_.stop();
    // The system's words alone ("Inappropriate ioctl for device", "Resource temporarily
    // unavailable") do not tell the user that the device went away; they follow as the cause.
    reason_ = QStringLiteral("device lost or removed") +
              (reason_.isEmpty() ? QString() : QStringLiteral(" (") + reason_ + QLatin1Char(')'));
    // Qt keeps signalling the failure while the port stays open; close it outside the signal.
    QMetaObject::invokeMethod(
        &port_, [this] { port_.close(); }, Qt::QueuedConnection);
    reportLost();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || lost_)
        return;
    if (!port_.isOpen())
        return;  // open failures are reported by open() itself
    switch (error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
            remember(port_.errorString());
            markLost();
            break;
        case QSerialPort::UnsupportedOperationError:
            break;  // answered by the call that caused it
        default:
            remember(port_.errorString());
            errorWord_ |= CE_UNNAMED;
            if (!writeErrorReported_) {
                writeErrorReported_ = true;
                // Outside the signal: the owner shows a box. A failure of write() itself has
                // taken the word by then, and the report finds it empty.
                QMetaObject::invokeMethod(
                    &port_, [this] { reportWriteError(); }, Qt::QueuedConnection);
            }
            break;
    }
}

}  // namespace orvex
