#pragma once

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/Session.h"
#include "link/QtSerialPort.h"
#include "main/MainWindow.h"
#include "support/CamSimState.h"
#include "support/ScriptedPrompter.h"
#include "support/SimProcess.h"
#include "support/UiRig.h"

namespace orvex::test {

// The real panel, with the real port layer and its real timers, on one end of a
// pseudo-terminal and orvex-camsim on the other.
struct E2eRig {
    QTemporaryDir dir;
    SimProcess sim{QStringLiteral(CAMSIM_EXE), dir.path()};
    ScriptedPrompter* prompter = new ScriptedPrompter;
    std::unique_ptr<Session> s;
    std::unique_ptr<ui::MainWindow> main;

    ~E2eRig() {
        main.reset();
        s.reset();
        sim.stop();
    }

    bool start(const QByteArray& ini, const QStringList& simOptions) {
        if (!sim.start(simOptions))
            return false;
        qputenv("ORVX_COM1", QFile::encodeName(sim.link()));
        if (!ini.isEmpty()) {
            QFile f(QDir(dir.path()).filePath(QStringLiteral("ORVX.INI")));
            f.open(QIODevice::WriteOnly);
            f.write(ini);
        }
        s = std::make_unique<Session>(std::make_unique<QtSerialPort>(),
                                      std::unique_ptr<Prompter>(prompter), dir.path());
        s->setPreferences(pacing());
        main = std::make_unique<ui::MainWindow>(*s);
        main->onExit = [] {};
        main->start();
        return !s->offline();
    }

    // Every case runs sent on completion and paced by the tick (the test's global data).
    static Preferences pacing() {
        QFETCH_GLOBAL(bool, paceByTick);
        Preferences prefs;
        prefs.paceByTick = paceByTick;
        return prefs;
    }

    // The event loop for ms, as the program runs it. (QTest's waits poll with sleeps between,
    // which would hold every timer of the link, and a client's, back by as much.)
    static void runFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static bool runUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs)
            runFor(5);
        return done();
    }

    // Everything queued has gone out and been answered.
    bool waitIdle(int timeoutMs = 15000) {
        return QTest::qWaitFor(
            [&] {
                return s->link.queueLength() == 0 && s->link.ackWait() == -1 &&
                       s->link.answerWait() == -1;
            },
            timeoutMs);
    }

    CamSimState::Camera camera(int n = 0) const { return sim.state().cameras.value(n); }
    qint16& work(Scene e) { return s->table.work(e, s->currentCamera); }
    qint16& cam(Cam e) { return s->table.at(e, s->currentCamera); }
};

}  // namespace orvex::test
