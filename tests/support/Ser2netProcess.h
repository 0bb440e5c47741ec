#pragma once

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include "support/TcpPeer.h"

namespace orvex::test {

// The distribution's ser2net serving one device on the loopback, raw or with RFC 2217, from a
// configuration generated in the test's own directory on a free port.
class Ser2netProcess {
public:
    explicit Ser2netProcess(QString dir) : dir_(std::move(dir)) {}
    ~Ser2netProcess() { stop(); }

    static QString program() {
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    }

    // Writes the configuration for this device and starts serving it. A free port is free only
    // until ser2net binds it: when another program took it meanwhile, another one.
    bool start(const QString& device, bool rfc2217) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOn(TcpPeer::unusedPort(), device, rfc2217))
                return true;
            stop();
        }
        return false;
    }

    // The same on the given port.
    bool startOn(quint16 port, const QString& device, bool rfc2217) {
        rfc2217_ = rfc2217;
        port_ = port;
        const QString accepter = (rfc2217 ? QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1")
                                          : QStringLiteral("tcp,127.0.0.1,%1"))
                                     .arg(port_);
        QFile config(configPath());
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("connection: &camera\n"
                                    "  accepter: %1\n"
                                    "  connector: serialdev,%2,9600n81,local\n"
                                    "  options:\n"
                                    "    kickolduser: true\n")
                         .arg(accepter, QFileInfo(device).canonicalFilePath())
                         .toUtf8());
        config.close();
        return restart();
    }

    // Starts it again with the same configuration and port, as after a reboot of the box.
    bool restart() {
        const QString exe = program();
        if (exe.isEmpty())
            return false;
        proc_.setProgram(exe);
        proc_.setArguments({QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                            configPath(), QStringLiteral("-P"),
                            QDir(dir_).filePath(QStringLiteral("ser2net.pid"))});
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.setStandardOutputFile(QDir(dir_).filePath(QStringLiteral("ser2net.log")),
                                    QIODevice::Append);
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([this] { return listening(); }, 5000);
    }

    // The server stands still (what the panel sends waits in its socket) and goes on again.
    bool pause() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

    void stop() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    QString line() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(rfc2217_ ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
            .arg(port_);
    }
    QByteArray log() const {
        QFile f(QDir(dir_).filePath(QStringLiteral("ser2net.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    bool signal(int sig) {
        const qint64 pid = proc_.processId();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), sig) == 0;
    }

    QString configPath() const { return QDir(dir_).filePath(QStringLiteral("ser2net.yaml")); }

    // Listening on its port, seen in the kernel's socket table (a probe connection would take
    // the one connection the device allows), with a socket of its own: not another program's
    // that took the port first.
    bool listening() const {
        QFile tcp(QStringLiteral("/proc/net/tcp"));
        if (!tcp.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local =
            QStringLiteral("0100007F:%1").arg(port_, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        for (const QByteArray& row : tcp.readAll().split('\n')) {
            const QList<QByteArray> f = row.simplified().split(' ');
            if (f.size() > 9 && f[1] == local && f[3] == "0A")
                return ownsSocket(f[9]);
        }
        return false;
    }
    bool ownsSocket(const QByteArray& inode) const {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(proc_.processId());
        const QString socket = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget().endsWith(socket))
                return true;
        }
        return false;
    }

    QString dir_;
    QProcess proc_;
    quint16 port_ = 0;
    bool rfc2217_ = false;
};

}  // namespace orvex::test
