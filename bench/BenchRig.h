#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "app/Session.h"
#include "link/QtSerialPort.h"
#include "main/Form1.h"
#include "support/SimProcess.h"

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
    Camera(const QString& program, const QString& dir) : sim_(program, dir) {
        sim_.onLogLine = [this](const QByteArray& line) {
            if (!line.contains(" rx "))
                return;
            const int at = line.indexOf(" write ");
            if (at > 0) {
                lastWrite = line.mid(at + 7, 11);
                lastWriteAt.restart();
            }
            if (at > 0 || line.contains(" text "))
                ++writes;
        };
    }
    ~Camera() { sim_.stop(); }
    QString link() const { return sim_.link(); }

    bool start(int baud) {
        return sim_.start(
            {QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--log")});
    }

    QByteArray lastWrite;  // the last register write, "30/18 05 00"
    QElapsedTimer lastWriteAt;
    int writes = 0;  // register and text writes received

private:
    test::SimProcess sim_;
};

// The whole panel, with the real port layer and timers, on the camera's line.
struct PanelRig {
    QTemporaryDir dir;
    Camera camera;
    CountingPrompter* prompter = new CountingPrompter;
    std::unique_ptr<Session> s;
    std::unique_ptr<ui::Form1> main;
    int ticks = 0;

    explicit PanelRig(const QString& camsim) : camera(camsim, dir.path()) {}

    bool start(int baud) {
        if (!camera.start(baud))
            return false;
        qputenv("ORVX_COM1", QFile::encodeName(camera.link()));
        QFile ini(QDir(dir.path()).filePath("ORVX.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("Com speed= %1\r\n").arg(baud).toLatin1());
        ini.close();
        s = std::make_unique<Session>(std::make_unique<QtSerialPort>(),
                                      std::unique_ptr<Prompter>(prompter), dir.path());
        main = std::make_unique<ui::Form1>(*s);
        main->onExit = [] {};
        QObject::connect(&main->Timer1, &QTimer::timeout, [this] { ++ticks; });
        main->Form_Load();
        // Past the link's start-up wait.
        return waitFor([&] { return s->link.AckWait == -1 && s->link.AnswerWait == -1; }, 3000);
    }

    bool idle() const {
        return s->link.TxCount() == 0 && s->link.AckWait == -1 && s->link.AnswerWait == -1;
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

}  // namespace orvex::bench
