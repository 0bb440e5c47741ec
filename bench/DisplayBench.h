#pragma once

// The block read and write as an operator gets them: the panel's windows shown on a real X
// display (scripts/bench runs this on a private Xvfb with a window manager), each figure beside
// the wire and beside tick pacing, the previous release's timing (one frame a 40 ms tick: the
// same program with "pace by tick" on). The panel's CPU per exchange is the bench process's CPU
// time (clock_gettime CLOCK_PROCESS_CPUTIME_ID: the panel runs in it, the simulated camera is a
// process of its own) over the block read and write, divided by their 68 exchanges, beside the
// same figure paced by the tick. The first painted window is the time from the program's start
// to the end of the main window's first paint, as the program reports it. Beside the block
// write stands the rig's floor: the same frames written by a bare loop on a camera's line of
// its own (no event loop, no windows, the quiet gap from the ACK's read waited out on the
// clock). What the panel takes beyond it is the panel's; what the loop takes beyond the wire is
// the rig's: the pseudo-terminal's and the simulated camera's wakes on this machine.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchRig.h"
#include "app/RegisterTransfer.h"
#include "link/DeviceHolders.h"
#include "link/Frames.h"

namespace orvex::bench {

class DisplayBench {
public:
    using Median = std::function<double(std::vector<double>)>;
    using Verdict = std::function<const char*(bool)>;

    // At 9600 baud with a camera answering at once, against the wire.
    static constexpr double kWriteGoal = 1.12;
    static constexpr double kReadGoal = 1.04;
    // At every speed and camera delay: never slower than tick pacing by more than 0.5 %.
    static constexpr double kTickGoal = 1.005;
    // CPU per exchange against tick pacing's.
    static constexpr double kCpuGoal = 1.2;
    static constexpr double kFirstPaintGoalMs = 110;
    // While the line is busy: the event loop never late by more than three screen frames, and
    // a change of the main window painted within them (the pacing's longest hold) and one more.
    static constexpr double kLateGoalMs = 50;
    static constexpr double kPaintWaitGoalMs = 4 * 1000.0 / 60;
    static constexpr int kExchanges = 32 + 36;

    DisplayBench(QString camsim, QString control, Median median, Verdict verdict)
        : camsim_(std::move(camsim)),
          control_(std::move(control)),
          median_(std::move(median)),
          verdict_(std::move(verdict)) {}

    bool report(const QList<int>& speeds, const QList<int>& delays, int runs) {
        const char* platform = QGuiApplication::platformName() == QLatin1String("xcb")
                                   ? "an X display"
                                   : "NO X display (platform not xcb)";
        std::printf(
            "through %s: block read and write with the windows shown (medians of %d runs; base = "
            "wire time both ways at 10 bits a byte plus the camera's delays; tick = paced by the "
            "40 ms tick, the previous release's timing)\n",
            platform, runs);
        for (int delay : delays) {
            for (int baud : speeds) {
                Figures done, tick;
                for (int run = 0; run < runs; ++run) {
                    if (!measure(baud, delay, false, done) || !measure(baud, delay, true, tick)) {
                        std::printf("  %d baud: a run failed\n", baud);
                        return false;
                    }
                }
                const bool goals = baud == 9600 && delay == 0;
                std::printf("  %d baud, camera reply delay %d ms\n", baud, delay);
                line("block read (32 exchanges)", median_(done.readMs), median_(tick.readMs),
                     done.readBase(baud, delay), goals ? kReadGoal : 0);
                line("block write (36 frames)", median_(done.writeMs), median_(tick.writeMs),
                     done.writeBase(baud, delay), goals ? kWriteGoal : 0);
                const double bare = median_(done.bareMs);
                std::printf(
                    "    %-30s %8.1f ms   base %7.1f ms   ratio %5.3f   (the rig's floor: the "
                    "same frames by a bare loop on the line; the panel %+.1f ms beside it)\n",
                    "block write, bare loop", bare, done.writeBase(baud, delay),
                    bare / done.writeBase(baud, delay), median_(done.writeMs) - bare);
                const double cpu = median_(done.cpuUs);
                const double cpuTick = median_(tick.cpuUs);
                std::printf("    %-30s %8.0f us   tick %6.0f us   ratio %5.2f   bound %4.2f  %s\n",
                            "CPU per exchange", cpu, cpuTick, cpu / cpuTick, kCpuGoal,
                            verdict_(cpu <= kCpuGoal * cpuTick));
            }
        }
        return responsiveness(runs) && firstPaint(runs);
    }

private:
    struct Figures {
        std::vector<double> readMs, writeMs, cpuUs, bareMs;
        double readBytes = 0, writeBytes = 0;
        double readBase(int baud, int delay) const {
            return readBytes * 10 * 1000.0 / baud + 32.0 * delay;
        }
        double writeBase(int baud, int delay) const {
            return writeBytes * 10 * 1000.0 / baud + 36.0 * delay;
        }
    };

    static qint64 monotonicNs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
    }

    // The frames written one by one on the camera's line, each after the ACK of the one before
    // and the quiet gap from its read; the milliseconds to the last ACK, negative on a failure.
    static double bareWriteMs(const QList<QByteArray>& frames, const QString& line) {
        const int fd = ::open(QFile::encodeName(line).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
        const qint64 start = monotonicNs();
        qint64 arrived = 0;
        bool ok = true;
        for (const QByteArray& frame : frames) {
            while (arrived != 0 && monotonicNs() < arrived + kMinSendGapMs * 1'000'000LL) {
            }
            ok = ::write(fd, frame.constData(), static_cast<size_t>(frame.size())) == frame.size();
            char reply = 0;
            while (ok && ::read(fd, &reply, 1) != 1) {
                pollfd p{fd, POLLIN, 0};
                ok = ::poll(&p, 1, 2000) > 0;
            }
            arrived = monotonicNs();
            if (!ok || reply != ACK)
                break;
        }
        ::close(fd);
        return ok ? (arrived - start) / 1e6 : -1;
    }

    static double cpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }

    // A figure beside the wire (with its goal where one is given) and beside tick pacing.
    void line(const char* what, double ms, double tickMs, double base, double goal) {
        QString wire = QStringLiteral("ratio %1").arg(ms / base, 5, 'f', 3);
        if (goal > 0)
            wire += QStringLiteral(" bound %1 %2")
                        .arg(goal, 4, 'f', 2)
                        .arg(QLatin1String(verdict_(ms <= goal * base)), -6);
        else
            wire += QStringLiteral("%1").arg(QString(), 17);
        std::printf(
            "    %-30s %8.1f ms   base %7.1f ms   %s   tick %7.1f ms  ratio %5.3f  "
            "bound %5.3f  %s\n",
            what, ms, base, qPrintable(wire), tickMs, ms / tickMs, kTickGoal,
            verdict_(ms <= kTickGoal * tickMs));
    }

    bool measure(int baud, int delayMs, bool tick, Figures& f) {
        PanelRig rig(camsim_);
        rig.showWindows = true;
        rig.camera.log = false;
        if (!rig.start(baud, delayMs, tick))
            return false;
        Link& link = rig.s->link;
        const double cpu0 = cpuMs();
        QElapsedTimer t;
        RequestAllSettings(link);
        f.readBytes = 0;
        for (const QueuedFrame& q : link.queue().frames())
            f.readBytes += q.bytes.size() + 1 + 8 + 1;
        t.start();
        if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
            return false;
        f.readMs.push_back(t.nsecsElapsed() / 1e6);

        SendMainSettings(link, rig.s->table, rig.s->currentCamera);
        SendSub1Settings(link, rig.s->table, rig.s->currentCamera);
        SendSub2Settings(link, rig.s->table, rig.s->currentCamera);
        f.writeBytes = 0;
        QList<QByteArray> frames;
        for (const QueuedFrame& q : link.queue().frames()) {
            f.writeBytes += q.bytes.size() + 1;
            frames << q.bytes;
        }
        t.restart();
        if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
            return false;
        f.writeMs.push_back(t.nsecsElapsed() / 1e6);
        f.cpuUs.push_back((cpuMs() - cpu0) * 1000.0 / kExchanges);
        if (rig.prompter->problems != 0)
            return false;
        if (!tick) {
            QTemporaryDir dir;
            Camera cam(camsim_, dir.path());
            cam.log = false;
            const double bare = cam.start(baud, delayMs) ? bareWriteMs(frames, cam.link()) : -1;
            if (bare < 0)
                return false;
            f.bareMs.push_back(bare);
        }
        return true;
    }

    // While the panel reads and writes at 9600 with the windows shown, on a run of its own (the
    // watch's timers would count into the figures above): how late the window's event loop
    // comes to a timer, and how long a change of the main window waits for its paint (a
    // repaint asked for every 50 ms; the pacing may hold one for up to kMaxHoldFrames frames).
    bool responsiveness(int runs) {
        std::vector<double> late, paintWait;
        for (int run = 0; run < runs; ++run) {
            PanelRig rig(camsim_);
            rig.showWindows = true;
            rig.camera.log = false;
            if (!rig.start(9600))
                return false;
            PaintWatch watch(rig.main.get());
            Link& link = rig.s->link;
            RequestAllSettings(link);
            if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
                return false;
            SendMainSettings(link, rig.s->table, rig.s->currentCamera);
            SendSub1Settings(link, rig.s->table, rig.s->currentCamera);
            SendSub2Settings(link, rig.s->table, rig.s->currentCamera);
            if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
                return false;
            late.push_back(watch.maxLateMs);
            paintWait.push_back(watch.maxPaintWaitMs);
        }
        std::printf("  while reading and writing at 9600 (the worst of each run, median of %d)\n",
                    runs);
        std::printf("    %-30s %8.1f ms   bound %5.0f ms  %s\n", "event loop late by at most",
                    median_(late), kLateGoalMs, verdict_(median_(late) <= kLateGoalMs));
        std::printf("    %-30s %8.1f ms   bound %5.0f ms  %s\n", "a change waits for its paint",
                    median_(paintWait), kPaintWaitGoalMs,
                    verdict_(median_(paintWait) <= kPaintWaitGoalMs));
        return true;
    }

    // Times the main window's event loop and its paints (see responsiveness()).
    class PaintWatch : public QObject {
    public:
        explicit PaintWatch(QWidget* window) : window_(window) {
            clock_.start();
            window_->installEventFilter(this);
            tick_.setTimerType(Qt::PreciseTimer);
            QObject::connect(&tick_, &QTimer::timeout, this, [this] {
                const qint64 now = clock_.nsecsElapsed();
                if (lastTickNs_ >= 0)
                    maxLateMs = std::max(maxLateMs, (now - lastTickNs_) / 1e6 - kTickMs);
                lastTickNs_ = now;
                if (askedNs_ < 0 && now - lastAskNs_ >= 50'000'000) {
                    askedNs_ = lastAskNs_ = now;
                    window_->update();
                }
            });
            tick_.start(kTickMs);
        }
        ~PaintWatch() override { window_->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == window_ && event->type() == QEvent::Paint && askedNs_ >= 0) {
                maxPaintWaitMs = std::max(maxPaintWaitMs, (clock_.nsecsElapsed() - askedNs_) / 1e6);
                askedNs_ = -1;
            }
            return false;
        }
        double maxLateMs = 0;
        double maxPaintWaitMs = 0;

    private:
        static constexpr int kTickMs = 5;
        QWidget* window_;
        QElapsedTimer clock_;
        QTimer tick_;
        qint64 lastTickNs_ = -1;
        qint64 lastAskNs_ = -1'000'000'000;
        qint64 askedNs_ = -1;
    };

    // The program as an operator starts it, on the display: process start to "painted".
    bool firstPaint(int runs) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            QTemporaryDir dir;
            Camera cam(camsim_, dir.path());
            if (!cam.start(9600))
                return false;
            QProcess panel;
            const double took = startProgram(panel, control_, cam.link(), dir.path(),
                                             QGuiApplication::platformName(), "painted");
            if (took < 0)
                return false;
            ms.push_back(took);
            panel.terminate();
            if (!panel.waitForFinished(5000)) {
                panel.kill();
                panel.waitForFinished(3000);
                return false;
            }
        }
        const double first = median_(ms);
        std::printf(
            "  %-32s %8.1f ms   bound %5.0f ms  %s (median of %d, process start to the "
            "main window's first paint)\n",
            "first painted window", first, kFirstPaintGoalMs, verdict_(first <= kFirstPaintGoalMs),
            runs);
        return true;
    }

    QString camsim_;
    QString control_;
    Median median_;
    Verdict verdict_;
};

}  // namespace orvex::bench
