#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/CamSimState.h"

namespace orvex::test {

// orvex-camsim as its own process, on a pseudo-terminal it makes itself, reachable through a
// symlink that the panel opens as its port.
class SimProcess {
public:
    SimProcess(QString program, QString dir) : program_(std::move(program)), dir_(std::move(dir)) {}
    ~SimProcess() { kill(); }

    QString link() const { return QDir(dir_).filePath(QStringLiteral("camera")); }
    QString statePath() const { return QDir(dir_).filePath(QStringLiteral("camera.state")); }
    QString logPath() const { return QDir(dir_).filePath(QStringLiteral("camera.log")); }

    // Starts it and waits for its first line, after which the link exists.
    bool start(const QStringList& options) {
        proc_.setProgram(program_);
        proc_.setArguments(QStringList{QStringLiteral("--pty"), QStringLiteral("--link"), link(),
                                       QStringLiteral("--state"), statePath()} +
                           options);
        proc_.setStandardErrorFile(logPath(), QIODevice::Append);
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(5000))
                return false;
        }
        return proc_.readLine().startsWith("PTY ");
    }

    // SIGTERM: the simulator saves its state and removes the link.
    int stop() {
        if (proc_.state() == QProcess::NotRunning)
            return proc_.exitCode();
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            kill();
            return -1;
        }
        return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
    }

    void kill() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    CamSimState state() const { return CamSimState::read(statePath()); }
    QByteArray log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString program_;
    QString dir_;
    QProcess proc_;
};

}  // namespace orvex::test
