/*
 * Runs the same settings read and write over three kinds of line and prints the times one under
 * the other, so that what a network hop adds can be read off. Each run builds a fresh simulated
 * camera, a session and its main window, and drops them at its end. The kinds differ only in
 * whether the server is started, with or without RFC 2217, and its line set in the preferences.
 */
#pragma once

#include <cstdio>
#include <vector>

#include "BenchRig.h"
#include "app/RegisterTransfer.h"
#include "link/LinePort.h"
#include "support/Ser2netProcess.h"

namespace orvex::bench {

// Block read and block write at one speed on the local pseudo-terminal and through ser2net on
// the loopback, raw and with RFC 2217, the camera paced to the line speed behind it.
class NetworkBench {
public:
    // The values index names in report(), so a new kind needs its text at the same position.
    enum Line { LocalPty, RawTcp, Rfc2217 };

    explicit NetworkBench(QString camsim) : camsim_(std::move(camsim)) {}

    // One run on this kind of line: the two figures in ms, false when it could not run.
    bool measure(Line kind, int baud, double* readMs, double* writeMs) {
        QTemporaryDir dir;
        Camera camera(camsim_, dir.path());
        if (!camera.start(baud))
            return false;
        // Declared after the camera, so it is destroyed before it: the server goes while the
        // simulator's line still exists. For LocalPty it is never started.
        test::Ser2netProcess server(dir.path());
        if (kind != LocalPty && !server.start(camera.link(), kind == Rfc2217))
            return false;
        qputenv("ORVX_COM1", QFile::encodeName(camera.link()));
        QFile ini(QDir(dir.path()).filePath("ORVX.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("Com speed= %1\r\n").arg(baud).toLatin1());
        ini.close();
        // The session owns the prompter; this plain pointer only reads the count and is valid
        // while s lives.
        auto* prompter = new CountingPrompter;
        Session s(std::make_unique<LinePort>(), std::unique_ptr<Prompter>(prompter), dir.path());
        Preferences prefs;
        if (kind != LocalPty)
            prefs.networkLine = server.line();
        s.setPreferences(prefs);
        ui::MainWindow main(s);
        main.onExit = [] {};
        main.start();
        // The offline test matters on a network line: a session not yet connected may have nothing
        // queued and nothing awaited, and would otherwise pass for idle.
        auto idle = [&] {
            return !s.offline() && s.link.queueLength() == 0 && s.link.ackWait() == -1 &&
                   s.link.answerWait() == -1;
        };
        if (!PanelRig::waitFor(idle, 5000))
            return false;
        QElapsedTimer t;
        // The requests go in before the wait; with an empty queue idle() would hold at once and
        // the time would be near zero.
        RequestAllSettings(s.link);
        t.start();
        if (!PanelRig::waitFor(idle, 60000))
            return false;
        *readMs = t.nsecsElapsed() / 1e6;
        SendMainSettings(s.link, s.table, s.currentCamera);
        SendSub1Settings(s.link, s.table, s.currentCamera);
        SendSub2Settings(s.link, s.table, s.currentCamera);
        t.restart();
        if (!PanelRig::waitFor(idle, 60000))
            return false;
        *writeMs = t.nsecsElapsed() / 1e6;
        return prompter->problems == 0;
    }

    // The results go straight to printf's %8.1f, so median must return a double.
    template <typename Median>
    bool report(int baud, int runs, Median median) {
        const char* names[] = {"local pseudo-terminal", "raw TCP via ser2net",
                               "RFC 2217 via ser2net"};
        std::printf("network lines at %d baud (medians of %d runs)\n", baud, runs);
        for (Line kind : {LocalPty, RawTcp, Rfc2217}) {
            std::vector<double> reads, writes;
            for (int run = 0; run < runs; ++run) {
                double r = 0, w = 0;
                if (!measure(kind, baud, &r, &w)) {
                    std::printf("  %-24s a run failed\n", names[kind]);
                    return false;
                }
                reads.push_back(r);
                writes.push_back(w);
            }
            std::printf(
                "  %-24s block read (32 exchanges) %8.1f ms   block write (36 frames) "
                "%8.1f ms\n",
                names[kind], median(reads), median(writes));
        }
        return true;
    }

private:
    QString camsim_;
};

}  // namespace orvex::bench
