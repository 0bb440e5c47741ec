#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <memory>

#include "app/Session.h"
#include "link/QtSerialPort.h"
#include "main/MainWindow.h"

namespace orvex::bench {

// Boxes close at once; the benchmark counts them.
class CountingPrompter : public Prompter {
public:
    Answer MsgBox(const QString&, Type type, const QString&) override {
        if (type != Question)
            ++problems;
        return Ok;
    }
    int problems = 0;
};

// orvex-camsim paced to a line speed, with its log read live: a "write" line is the moment the
// camera holds the new value.
class Camera {
public:
    Camera(const QString& program, const QString& dir) : program_(program), dir_(dir) {}
    ~Camera() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(3000))
                proc_.kill();
        }
    }
    QString link() const { return QDir(dir_).filePath(QStringLiteral("camera")); }

    // replyDelayMs: how long the camera takes before each reply (its ACK, and a read's answer
    // right behind it).
    bool start(int baud, int replyDelayMs = 0) {
        proc_.setProgram(program_);
        // No state file: rewriting it after every write is the simulator's bookkeeping, not
        // the camera's time, and would count against the link.
        QStringList args{"--pty", "--link", link(), "--baud", QString::number(baud),
                         "--reply-delay", QString::number(replyDelayMs)};
        if (log)
            args << "--log";
        proc_.setArguments(args);
        QObject::connect(&proc_, &QProcess::readyReadStandardError, [this] {
            buffer_ += proc_.readAllStandardError();
            int nl;
            while ((nl = buffer_.indexOf('\n')) >= 0) {
                const QByteArray line = buffer_.left(nl);
                buffer_.remove(0, nl + 1);
                if (!line.contains(" rx "))
                    continue;
                const int at = line.indexOf(" write ");
                if (at > 0) {
                    lastWrite = line.mid(at + 7, 11);
                    lastWriteAt.restart();
                }
                if (at > 0 || line.contains(" text "))
                    ++writes;
            }
        });
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(5000))
                return false;
        }
        return proc_.readLine().startsWith("PTY ");
    }

    // The simulator's log read live (lastWrite, writes); off, the panel's process has nothing
    // to read but its line, as an operator's has.
    bool log = true;
    QByteArray lastWrite;  // the last register write, "30/18 05 00"
    QElapsedTimer lastWriteAt;
    int writes = 0;  // register and text writes received

private:
    QString program_;
    QString dir_;
    QProcess proc_;
    QByteArray buffer_;
};

// The whole panel, with the real port layer and timers, on the camera's line.
struct PanelRig {
    QTemporaryDir dir;
    Camera camera;
    CountingPrompter* prompter = new CountingPrompter;
    std::unique_ptr<Session> s;
    std::unique_ptr<ui::MainWindow> main;
    int ticks = 0;
    // The main window shown too, and painted, before start() returns (the monitors always are).
    bool showWindows = false;

    explicit PanelRig(const QString& camsim) : camera(camsim, dir.path()) {}

    bool start(int baud, int replyDelayMs = 0, bool paceByTick = false) {
        if (!camera.start(baud, replyDelayMs))
            return false;
        qputenv("ORVX_COM1", QFile::encodeName(camera.link()));
        QFile ini(QDir(dir.path()).filePath("ORVX.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("Com speed= %1\r\n").arg(baud).toLatin1());
        ini.close();
        s = std::make_unique<Session>(std::make_unique<QtSerialPort>(),
                                      std::unique_ptr<Prompter>(prompter), dir.path());
        Preferences prefs;
        prefs.paceByTick = paceByTick;
        s->setPreferences(prefs);
        main = std::make_unique<ui::MainWindow>(*s);
        main->onExit = [] {};
        QObject::connect(&s->tickTimer, &QTimer::timeout, [this] { ++ticks; });
        main->start();
        if (showWindows) {
            main->show();
            if (!waitFor([&] { return main->windowHandle() && main->windowHandle()->isExposed(); },
                         5000))
                return false;
            waitFor([] { return false; }, 200);  // the first paints
        }
        // Past the link's start-up wait.
        return waitFor([&] { return s->link.ackWait() == -1 && s->link.answerWait() == -1; }, 3000);
    }

    bool idle() const {
        return s->link.queueLength() == 0 && s->link.ackWait() == -1 && s->link.answerWait() == -1;
    }

    template <typename F>
    static bool waitFor(F done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
};

// Starts the installed program as an operator does, on the given line and in its own folder,
// and waits until it says `marker` (it reports its windows under ORVX_REPORT_SHOWN). Returns the
// milliseconds from its start to then, or a negative number when it did not start or never said
// it.
inline double startProgram(QProcess& panel, const QString& program, const QString& line,
                           const QString& folder, const QString& platform,
                           const QByteArray& marker) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVX_COM1", line);
    env.insert("ORVX_REPORT_SHOWN", "1");
    env.insert("QT_QPA_PLATFORM", platform);
    panel.setProcessEnvironment(env);
    panel.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    panel.start(program, {});
    if (!panel.waitForStarted(5000))
        return -1;
    // Kept whole: the marker may come in two reads.
    QByteArray out;
    while (!out.contains(marker)) {
        if (!panel.waitForReadyRead(10000))
            return -1;
        out += panel.readAllStandardOutput();
    }
    return t.nsecsElapsed() / 1e6;
}

}  // namespace orvex::bench
