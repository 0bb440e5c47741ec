#pragma once

#include <signal.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "support/CamSimState.h"

namespace orvex::test {

// orvex-camsim as its own process, on a pseudo-terminal it makes itself, reachable through a
// symlink that the panel opens as its port. Its log (standard error) goes to logPath(); with
// onLogLine set before start(), each line is also handed over as it arrives.
//
// The simulator writes its state file before every reply, and a write can wait for a busy disk
// longer than the panel waits for an ACK (a second): the camera would seem to fall silent. Its
// state and log therefore go to a memory filesystem where the machine has one (/dev/shm), so
// that its replies keep the camera's timing whatever the disk does.
class SimProcess {
public:
    SimProcess(QString program, QString dir)
        : program_(std::move(program)), dir_(std::move(dir)), files_(memoryDir()) {}
    ~SimProcess() { kill(); }

    QString link() const { return QDir(dir_).filePath(QStringLiteral("camera")); }
    QString statePath() const { return QDir(filesDir()).filePath(QStringLiteral("camera.state")); }
    QString logPath() const { return QDir(filesDir()).filePath(QStringLiteral("camera.log")); }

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
    static std::unique_ptr<QTemporaryDir> memoryDir() {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (!shm.isDir() || !shm.isWritable())
            return nullptr;
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/orvex-camsim-XXXXXX"));
        return dir->isValid() ? std::move(dir) : nullptr;
    }
    QString filesDir() const { return files_ ? files_->path() : dir_; }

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
    std::unique_ptr<QTemporaryDir> files_;  // the state and log; none: in dir_
    QProcess proc_;
    bool watchingLog_ = false;
    QByteArray pending_;
};

}  // namespace orvex::test
