#pragma once

#include <signal.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "support/CamSimState.h"

namespace orvex::test {

// orvex-camsim as its own process, on a pseudo-terminal it makes itself, reachable through a
// symlink that the panel opens as its port. Its log (standard error) goes to logPath(); with
// onLogLine set before start(), each line is also handed over as it arrives.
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
        if (onLogLine && !watchingLog_) {
            watchingLog_ = true;
            QObject::connect(&proc_, &QProcess::readyReadStandardError, [this] { readLog(); });
        } else if (!onLogLine) {
            proc_.setStandardErrorFile(logPath(), QIODevice::Append);
        }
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

    // The simulator stops reading and answering, as a line held up somewhere does; what the
    // panel writes meanwhile waits in the pseudo-terminal and is taken in on resume().
    bool pause() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

    void kill() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    std::function<void(const QByteArray& line)> onLogLine;

    CamSimState state() const { return CamSimState::read(statePath()); }
    QByteArray log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    bool signal(int sig) {
        const qint64 pid = proc_.processId();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), sig) == 0;
    }

    void readLog() {
        const QByteArray bytes = proc_.readAllStandardError();
        QFile f(logPath());
        if (f.open(QIODevice::Append))
            f.write(bytes);
        pending_ += bytes;
        int nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            onLogLine(line);
        }
    }

    QString program_;
    QString dir_;
    QProcess proc_;
    bool watchingLog_ = false;
    QByteArray pending_;
};

}  // namespace orvex::test
