#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

namespace orvex::test {

// A free UDP port on the loopback.
inline quint16 FreeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return s.localPort();
}

// The distribution's oscdump on a port, line by line ("<time tag> /path types values").
struct OscDump {
    explicit OscDump(quint16 port) {
        process.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
        process.waitForStarted(5000);
        // Ready once it holds the port: until then an answer would be lost.
        (void)QTest::qWaitFor(
            [port] {
                QUdpSocket probe;
                return !probe.bind(QHostAddress(QHostAddress::LocalHost), port,
                                   QAbstractSocket::DontShareAddress);
            },
            5000);
    }
    ~OscDump() {
        process.kill();
        process.waitForFinished(2000);
    }
    // The next line, without its time tag; empty on time-out.
    QString next() {
        (void)QTest::qWaitFor([this] { return process.canReadLine(); }, 5000);
        return QString::fromUtf8(process.readLine()).trimmed().section(QLatin1Char(' '), 1);
    }
    QProcess process;
};

}  // namespace orvex::test
