// The link against the wire limit: the real panel code and port layer on a pseudo-terminal with
// orvex-camsim on the far end, pacing its line to the baud rate as a real line does.
//   orvex-bench [--runs N] [--speeds 2400,4800,9600] [--delays 0,5] [--pacing completion,tick]
//               [--idle-seconds S] [--noise-seconds S] [--api-seconds S] [--api-only]
//               [--traffic-only] [--page-only] [--tally-only] [--fade-only] [--display]
// Network lines are measured through the distribution's ser2net on the loopback.
// Figures are medians over the runs, each printed beside its goal. Needs a Qt platform
// (offscreen is fine); --display measures the block read and write with the windows shown on
// the X display of QT_QPA_PLATFORM=xcb (scripts/bench gives it a private Xvfb).
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <QUdpSocket>
#include <QWebSocket>

#include "BenchRig.h"
#include "DisplayBench.h"
#include "FadeBench.h"
#include "NetworkBench.h"
#include "PageBench.h"
#include "api/ApiHost.h"
#include "app/RegisterTransfer.h"
#include "app/traffic/TrafficService.h"
#include "detail/TrafficWindow.h"
#include "link/DeviceHolders.h"
#include "main/TallyLamps.h"
#include "support/TallyPackets.h"
#include "widgets/Design.h"

using namespace orvex;
using namespace orvex::bench;

namespace {

// How late the event loop answers: a 10 ms timer and the worst delay of its ticks, in ms.
struct LatenessProbe {
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    double worst = 0;

    explicit LatenessProbe(bool startNow = true) {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, (now - last) / 1e6 - 10.0);
            last = now;
        });
        if (startNow)
            start();
    }
    void start() {
        clock.start();
        last = 0;
        timer.start(10);
    }
    void stop() { timer.stop(); }
};

constexpr int kBitsPerByte = 10;  // start, eight data bits, stop

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double wireMs(double bytes, int baud) {
    return bytes * kBitsPerByte * 1000.0 / baud;
}

// Goals of the link that sends on completion.
constexpr double kBlockGoal = 1.3;      // x (wire + the camera's own delays)
constexpr double kAdjustGoal = 1.5;     // x wire, plus kAdjustSlackMs
constexpr double kAdjustSlackMs = 2.0;  // the gap before a frame on an idle line
constexpr int kDragQueueGoal = 2;
constexpr double kIdleGoalPercent = 0.5;
constexpr double kNoiseGoalPercent = 10.0;

int failures = 0;

const char* verdict(bool ok) {
    if (!ok)
        ++failures;
    return ok ? "ok" : "MISSED";
}

// A figure, the time it is compared with (wire, or wire and the camera's delays), the ratio,
// and the goal when there is one (bound <= 0: none, the figure is shown for comparison).
void row(const char* what, double ms, double base, double bound, const QString& extra = QString()) {
    if (bound > 0) {
        std::printf("  %-32s %8.1f ms   base %7.1f ms   ratio %5.2f   bound %7.1f ms  %-6s %s\n",
                    what, ms, base, ms / base, bound, verdict(ms <= bound), qPrintable(extra));
    } else {
        std::printf("  %-32s %8.1f ms   base %7.1f ms   ratio %5.2f   %s\n", what, ms, base,
                    ms / base, qPrintable(extra));
    }
}

QString camsim() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvex-camsim");
}

// Bytes on the line for the frames waiting in the queue, each with its one-byte ACK.
double queuedBytes(const Link& link) {
    double bytes = 0;
    for (const QueuedFrame& f : link.queue().frames())
        bytes += f.bytes.size() + 1;
    return bytes;
}

struct LinkFigures {
    std::vector<double> readMs, writeMs, adjustMs, readTicks, writeTicks;
    double readBytes = 0, writeBytes = 0, adjustBytes = 0;
};

bool measureLink(int baud, int delayMs, bool tick, LinkFigures& f) {
    PanelRig rig(camsim());
    if (!rig.start(baud, delayMs, tick))
        return false;
    ui::MainWindow& m = *rig.main;
    QElapsedTimer t;

    // Block read: 32 exchanges, each a request, its ACK, the answer and the panel's ACK.
    RequestAllSettings(rig.s->link);
    f.readBytes = 0;
    for (const QueuedFrame& q : rig.s->link.queue().frames())
        f.readBytes += q.bytes.size() + 1 + 8 + 1;
    rig.ticks = 0;
    t.start();
    if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
        return false;
    f.readMs.push_back(t.nsecsElapsed() / 1e6);
    f.readTicks.push_back(rig.ticks / 32.0);

    // Block write: 36 frames, each with its ACK.
    SendMainSettings(rig.s->link, rig.s->table, rig.s->currentCamera);
    SendSub1Settings(rig.s->link, rig.s->table, rig.s->currentCamera);
    SendSub2Settings(rig.s->link, rig.s->table, rig.s->currentCamera);
    const int frames = rig.s->link.queueLength();
    f.writeBytes = queuedBytes(rig.s->link);
    rig.ticks = 0;
    t.restart();
    if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
        return false;
    f.writeMs.push_back(t.nsecsElapsed() / 1e6);
    f.writeTicks.push_back(double(rig.ticks) / frames);

    // Single adjustments: from the handler call to the camera holding the value. A short
    // pause before each, so each starts at a different point of the tick.
    for (int i = 1; i <= 8; ++i) {
        QThread::msleep(7 * i % 40);
        const QByteArray want = QByteArray::number(i * 9, 16).rightJustified(2, '0').toUpper();
        t.restart();
        m.findChild<QScrollBar*>("VScroll4")->setValue(i * 9);
        if (!PanelRig::waitFor([&] { return rig.camera.lastWrite == "30/18 " + want + " 00"; },
                               5000))
            return false;
        f.adjustMs.push_back(t.nsecsElapsed() / 1e6);
        PanelRig::waitFor([&] { return rig.idle(); }, 5000);
    }
    f.adjustBytes = 8;
    return rig.prompter->problems == 0;
}

bool measureDrag(int baud, int delayMs, bool tick,
                 const std::function<void(PanelRig&)>& setUp = nullptr,
                 const char* label = "drag VScroll4 -128..127 @60/s") {
    PanelRig rig(camsim());
    if (!rig.start(baud, delayMs, tick))
        return false;
    if (setUp)
        setUp(rig);
    QScrollBar* bar = rig.main->findChild<QScrollBar*>("VScroll4");
    bar->setValue(-128);
    PanelRig::waitFor([&] { return rig.idle(); }, 5000);
    // Across the whole range at 60 changes a second, as a hand on the bar.
    int maxQueue = 0;
    QElapsedTimer t;
    t.start();
    const int changes = 255;
    // What one change costs the panel itself: the handler, the table, the frame, and whatever
    // observes the change (windows, marks, undo history).
    qint64 handlerNs = 0;
    QElapsedTimer handler;
    for (int i = 1; i <= changes; ++i) {
        const qint64 due = qint64(i) * 1000000000 / 60;
        while (t.nsecsElapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        handler.start();
        bar->setValue(-128 + i);
        handlerNs += handler.nsecsElapsed();
        maxQueue = std::max(maxQueue, rig.s->link.queueLength());
    }
    QElapsedTimer lag;
    lag.start();
    const bool final =
        PanelRig::waitFor([&] { return rig.camera.lastWrite == "30/18 7F 00"; }, 5000);
    const double lagMs = lag.nsecsElapsed() / 1e6;
    // One exchange: the frame and its ACK on the wire, the camera's delay, the gap. The final
    // value may wait for the exchange in flight when the hand stops, then takes its own.
    const double exchange = wireMs(8 + 1, baud) + delayMs + kMinSendGapMs;
    const double bound = tick ? 0 : 2 * exchange;
    row(label, lagMs, exchange, bound,
        QStringLiteral("lag of the final value in exchanges; largest queue %1 (bound %2) %3; "
                       "camera writes %4 for %5 changes; final value %6; handler %7 us/change")
            .arg(maxQueue)
            .arg(kDragQueueGoal)
            .arg(QLatin1String(verdict(tick || maxQueue <= kDragQueueGoal)))
            .arg(rig.camera.writes - 1)
            .arg(changes)
            .arg(final ? "delivered" : "MISSING")
            .arg(handlerNs / 1000.0 / changes, 0, 'f', 1));
    return final;
}

// Ten block writes queued at once and the bar dragged while they drain: every frame arrives,
// and the event loop keeps answering.
bool measureOverload(int baud) {
    PanelRig rig(camsim());
    if (!rig.start(baud))
        return false;
    for (int i = 0; i < 10; ++i) {
        SendMainSettings(rig.s->link, rig.s->table, rig.s->currentCamera);
        SendSub1Settings(rig.s->link, rig.s->table, rig.s->currentCamera);
        SendSub2Settings(rig.s->link, rig.s->table, rig.s->currentCamera);
    }
    const int queued = rig.s->link.queueLength();
    const int writesBefore = rig.camera.writes;
    // The event loop's answer time: a 10 ms timer and how late each of its ticks comes.
    QElapsedTimer since;
    since.start();
    LatenessProbe probe;
    int changes = 0;
    QElapsedTimer drag;
    drag.start();
    while (!rig.idle() || changes < 255) {
        if (changes < 255 && drag.nsecsElapsed() >= qint64(changes + 1) * 1000000000 / 60) {
            rig.main->findChild<QScrollBar*>("VScroll4")->setValue(-127 + changes);
            ++changes;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (since.elapsed() > 120000)
            return false;
    }
    probe.stop();
    PanelRig::waitFor([&] { return rig.camera.lastWrite == "30/18 7F 00"; }, 5000);
    const int delivered = rig.camera.writes - writesBefore;
    std::printf(
        "  %-34s %d frames queued + %d bar changes: %d writes reached the camera "
        "(%s), drained in %.1f s, event loop late by at most %.2f ms\n",
        "10 block writes + drag", queued, changes, delivered,
        delivered >= queued + 1 ? "none lost" : "FRAMES LOST", since.elapsed() / 1000.0,
        probe.worst);
    return delivered >= queued + 1;
}

// The control API on the panel of PanelRig, on a free loopback port.
struct ApiRig {
    PanelRig panel{camsim()};
    std::unique_ptr<api::ApiHost> host;

    bool start(int baud) {
        if (!panel.start(baud))
            return false;
        host = std::make_unique<api::ApiHost>(*panel.s,
                                              panel.dir.filePath(QStringLiteral("api-tokens")));
        Preferences prefs = panel.s->preferences();
        prefs.apiWebSocketPort = 0;
        prefs.apiOscEnabled = false;
        return host->apply(prefs).isEmpty() && host->webSocket();
    }
    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->webSocket()->port()));
    }
};

QString setMessage(int id, int redGain) {
    return QStringLiteral(R"({"id":%1,"op":"set","values":{"paint.red_gain":%2}})")
        .arg(id)
        .arg(redGain);
}

QByteArray redGainWrite(int v) {
    return "30/18 " + QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper() + " 00";
}

constexpr double kApiToLineGoalMs = 5.0;  // request to frame on an idle line: well inside a tick
constexpr int kApiQueueGoal = 2;          // the frame on the line and one merged behind it
constexpr double kAnswerGoalMs = 50.0;    // the window's event loop keeps answering

// From a WebSocket set to its frame on the line, and to the camera holding the value.
bool measureApiSet(int baud, int runs) {
    ApiRig rig;
    if (!rig.start(baud))
        return false;
    QWebSocket client;
    client.open(rig.url());
    if (!PanelRig::waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    qint64 onLine = -1;
    QByteArray wanted;
    QObject::connect(rig.panel.s.get(), &Session::linkExchange, [&](const LinkExchange& step) {
        if (step.kind == LinkExchange::Sent && onLine < 0 && step.bytes.contains(wanted))
            onLine = clock.nsecsElapsed();
    });
    std::vector<double> toLine, toCamera;
    for (int i = 0; i < std::max(8, runs * 4); ++i) {
        QThread::msleep(7 * i % 40);
        const int v = 10 + i;
        wanted = QByteArray::fromHex("3018") + char(v) + '\0';
        onLine = -1;
        const qint64 t0 = clock.nsecsElapsed();
        client.sendTextMessage(setMessage(i, v));
        if (!PanelRig::waitFor([&] { return rig.panel.camera.lastWrite == redGainWrite(v); }, 5000))
            return false;
        toCamera.push_back((clock.nsecsElapsed() - t0) / 1e6);
        toLine.push_back((onLine - t0) / 1e6);
        PanelRig::waitFor([&] { return rig.panel.idle(); }, 5000);
    }
    const double wire = wireMs(8, baud);
    std::printf("control API at %d baud (medians of %zu sets)\n", baud, toLine.size());
    row("WebSocket set to frame on line", median(toLine), wire, kApiToLineGoalMs,
        QStringLiteral("(goal: on the line within %1 ms)").arg(kApiToLineGoalMs));
    row("WebSocket set to camera register", median(toCamera), wire,
        kAdjustGoal * wire + kAdjustSlackMs + kApiToLineGoalMs,
        QStringLiteral("(as a window's adjustment, plus the request)"));
    return rig.panel.prompter->problems == 0;
}

// A client in its own thread sending sets at a steady rate, and counting the replies.
class FloodClient : public QObject {
public:
    FloodClient(QUrl url, int perSecond, int seconds, const QElapsedTimer& clock)
        : url_(std::move(url)), perSecond_(perSecond), total_(perSecond * seconds), clock_(clock) {}

    static constexpr int kFinal = 77;
    std::atomic<int> sent{0}, replies{0}, refused{0};
    std::atomic<qint64> finalSentNs{-1};
    std::atomic<bool> connected{false}, done{false};

    void run() {
        socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& t) {
            if (t.contains(QLatin1String("\"error\"")))
                ++refused;
            if (!t.contains(QLatin1String("\"event\"")) && ++replies == total_)
                done = true;
        });
        connect(socket_, &QWebSocket::connected, this, [this] {
            connected = true;
            started_.start();
            timer_->start(1);
        });
        connect(timer_, &QTimer::timeout, this, [this] { sendDue(); });
        socket_->open(url_);
    }

private:
    void sendDue() {
        const qint64 due =
            std::min<qint64>(total_, started_.nsecsElapsed() * perSecond_ / 1000000000);
        while (sent < due) {
            const int i = sent;
            const bool last = i == total_ - 1;
            socket_->sendTextMessage(setMessage(i, last ? kFinal : i % 200 - 100));
            if (last) {
                socket_->flush();
                finalSentNs = clock_.nsecsElapsed();
                timer_->stop();
            }
            ++sent;
        }
    }

    QUrl url_;
    int perSecond_;
    int total_;
    const QElapsedTimer& clock_;
    QWebSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    QElapsedTimer started_;
};

// 1,000 sets a second for a while: the queue stays short, the camera ends on the last value
// soon after it was sent, and the window's event loop keeps answering.
bool measureApiFlood(int baud, int seconds) {
    ApiRig rig;
    if (!rig.start(baud))
        return false;
    constexpr int kPerSecond = 1000;
    QElapsedTimer clock;
    clock.start();
    FloodClient client(rig.url(), kPerSecond, seconds, clock);
    QThread thread;
    client.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &client, [&client] { client.run(); }, Qt::QueuedConnection);

    int maxQueue = 0;
    QObject::connect(rig.panel.s.get(), &Session::linkExchange, [&](const LinkExchange&) {
        maxQueue = std::max(maxQueue, rig.panel.s->link.queueLength());
    });
    LatenessProbe probe(false);
    const int writesBefore = rig.panel.camera.writes;
    bool ok = PanelRig::waitFor([&] { return client.connected.load(); }, 5000);
    probe.start();
    ok = ok && PanelRig::waitFor(
                   [&] {
                       return client.finalSentNs >= 0 &&
                              rig.panel.camera.lastWrite == redGainWrite(FloodClient::kFinal);
                   },
                   seconds * 1000 + 20000);
    const double lagMs = (clock.nsecsElapsed() - client.finalSentNs) / 1e6;
    ok = ok && PanelRig::waitFor([&] { return client.done.load(); }, 10000);
    probe.stop();
    thread.quit();
    thread.wait();
    const double exchange = wireMs(8 + 1, baud) + kMinSendGapMs;
    std::printf("control API flood at %d baud: %d sets a second for %d s\n", baud, kPerSecond,
                seconds);
    std::printf("  %-32s %8d        bound %7d     %-6s\n", "largest queue", maxQueue, kApiQueueGoal,
                verdict(maxQueue <= kApiQueueGoal));
    row("lag of the final value", lagMs, exchange, 2 * exchange + kApiToLineGoalMs,
        QStringLiteral("in exchanges; final value %1")
            .arg(ok ? QStringLiteral("delivered") : QStringLiteral("MISSING")));
    std::printf("  %-32s %8.1f ms                     bound %7.1f ms  %-6s\n",
                "window event loop late by", probe.worst, kAnswerGoalMs,
                verdict(probe.worst <= kAnswerGoalMs));
    std::printf("  %-32s %d sent, %d replies, %d refused; %d writes reached the camera\n",
                "requests", client.sent.load(), client.replies.load(), client.refused.load(),
                rig.panel.camera.writes - writesBefore);
    return ok && client.refused == 0;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Random bytes at the full line rate into the panel's port, with the bar moved now and then:
// the panel's own thread's CPU, how late the event loop answers, and whether sending goes on.
bool measureNoise(int baud, int seconds, bool tick) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    QTemporaryDir dir;
    qputenv("ORVX_COM1", ptsname(master));
    QFile ini(QDir(dir.path()).filePath("ORVX.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("Com speed= %1\r\n").arg(baud).toLatin1());
    ini.close();
    auto* prompter = new CountingPrompter;
    Session s(std::make_unique<QtSerialPort>(), std::unique_ptr<Prompter>(prompter), dir.path());
    Preferences prefs;
    prefs.paceByTick = tick;
    s.setPreferences(prefs);
    ui::MainWindow main(s);
    main.onExit = [] {};
    main.start();
    PanelRig::waitFor([&] { return s.link.ackWait() == -1 && s.link.answerWait() == -1; }, 3000);

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread line([&] {
        // The line rate in slices of 10 ms; the panel's NAKs and frames are drained and dropped.
        std::mt19937 dice(12);
        const int perSlice = baud / kBitsPerByte / 100;
        char sink[256];
        while (!stop) {
            char bytes[64];
            for (int i = 0; i < perSlice; ++i)
                bytes[i] = static_cast<char>(dice());
            if (::write(master, bytes, perSlice) < 0)
                break;
            while (::read(master, sink, sizeof sink) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    QElapsedTimer since;
    since.start();
    LatenessProbe probe;
    int sent = 0;
    QObject::connect(&s, &Session::frameSent, [&] { ++sent; });
    const double cpuBefore = threadCpuMs();
    int changes = 0;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        main.findChild<QScrollBar*>("VScroll4")->setValue(changes % 2 ? 10 : -10);
        ++changes;
    });
    hand.start(500);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    hand.stop();
    const double cpuMs = threadCpuMs() - cpuBefore;
    const double wall = since.elapsed();
    probe.stop();
    stop = true;
    line.join();
    main.exitPanel();
    ::close(master);
    const double percent = cpuMs / wall * 100.0;
    std::printf(
        "  %-32s %8.2f %% of one core   bound %5.1f %%   ratio %5.2f  %-6s event loop late by "
        "at most %.1f ms; %d frames went out for %d bar changes\n",
        tick ? "noise, paced by the tick" : "noise, sent on completion", percent, kNoiseGoalPercent,
        percent / kNoiseGoalPercent, verdict(percent < kNoiseGoalPercent), probe.worst, sent,
        changes);
    return sent > 0;
}

qint64 procField(qint64 pid, const char* file, const char* key) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// utime + stime of a process, in clock ticks.
qint64 cpuTicks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// The installed program as an operator starts it, with the camera's line open.
bool measureProgram(int runs, int idleSeconds) {
    const QString control =
        QCoreApplication::applicationDirPath() + QStringLiteral("/orvex-control");
    std::vector<double> startMs, rssKb, cpuPerMin;
    bool orderly = true;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        Camera cam(camsim(), dir.path());
        if (!cam.start(9600))
            return false;
        QProcess panel;
        const double took =
            startProgram(panel, control, cam.link(), dir.path(),
                         qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")),
                         "shown");
        if (took < 0)
            return false;
        startMs.push_back(took);
        const bool measureIdle = run < 3;
        if (measureIdle) {
            QThread::sleep(2);
            rssKb.push_back(double(procField(panel.processId(), "status", "VmRSS:")));
            const qint64 before = cpuTicks(panel.processId());
            QThread::sleep(idleSeconds);
            const qint64 after = cpuTicks(panel.processId());
            const double seconds = double(after - before) / sysconf(_SC_CLK_TCK);
            cpuPerMin.push_back(seconds * 60.0 / idleSeconds);
        }
        // Ended as an operator's session manager ends it: SIGTERM, the port closed and its
        // lock file gone with it. SIGKILL only when that fails, and then it counts as a fault.
        panel.terminate();
        const bool ended = panel.waitForFinished(5000);
        if (!ended) {
            panel.kill();
            panel.waitForFinished(3000);
        }
        const QString lockLeft = LockHolder(CanonicalDevicePath(cam.link()));
        orderly = orderly && ended && panel.exitStatus() == QProcess::NormalExit &&
                  panel.exitCode() == 0 && lockLeft.isEmpty();
        if (!lockLeft.isEmpty())
            std::printf("  lock file of %s left behind (%s)\n", qPrintable(cam.link()),
                        qPrintable(lockLeft));
    }
    if (orderly) {
        std::printf("  %-34s the orderly way: SIGTERM, status 0, no lock file left (%d runs)\n",
                    "panel ended", runs);
    } else {
        std::printf("  %-34s NOT the orderly way (see above)\n", "panel ended");
        ++failures;
    }
    std::printf("  %-34s %9.1f ms (median of %d, process start to main window shown)\n", "start-up",
                median(startMs), runs);
    std::printf("  %-34s %9.0f KiB resident after start-up (median of %zu)\n", "memory",
                median(rssKb), rssKb.size());
    const double cpu = median(cpuPerMin);
    const double percent = cpu / 60.0 * 100.0;
    std::printf(
        "  %-34s %9.2f %% of one core   bound %4.2f %%   ratio %5.2f  %-6s (%.2f s of CPU per "
        "minute with the link open, median of %zu runs of %d s)\n",
        "idle", percent, kIdleGoalPercent, percent / kIdleGoalPercent,
        verdict(percent < kIdleGoalPercent), cpu, cpuPerMin.size(), idleSeconds);
    return true;
}

// The traffic log beside the panel without it: closed (nobody listens to the link), the
// Traffic window open, the log file on (with the window closed).
enum class TrafficSetUp { Closed, WindowOpen, LogOn };

const char* trafficName(TrafficSetUp t) {
    switch (t) {
        case TrafficSetUp::Closed:
            return "window closed, log off";
        case TrafficSetUp::WindowOpen:
            return "Traffic window open";
        case TrafficSetUp::LogOn:
            return "log file on";
    }
    return "";
}

void setUpTraffic(PanelRig& rig, TrafficSetUp t) {
    if (t == TrafficSetUp::WindowOpen)
        rig.main->trafficWindow()->showWindow();
    if (t == TrafficSetUp::LogOn)
        rig.main->trafficWindow()->service().setLogEnabled(true);
    QCoreApplication::processEvents();
}

// The block read at 9600 baud: wall time, and the panel thread's CPU time for it.
bool measureTrafficRead(TrafficSetUp t, int runs) {
    std::vector<double> wall, cpu;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        PanelRig rig(camsim());
        if (!rig.start(9600))
            return false;
        setUpTraffic(rig, t);
        RequestAllSettings(rig.s->link);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        if (!PanelRig::waitFor([&] { return rig.idle(); }, 60000))
            return false;
        cpu.push_back(threadCpuMs() - cpuBefore);
        wall.push_back(timer.nsecsElapsed() / 1e6);
        rows = rig.main->trafficWindow()->service().model().storedRows();
        if (TrafficLog* log = rig.main->trafficWindow()->service().log())
            log->drain();
    }
    std::printf("  %-32s %8.1f ms   panel thread CPU %6.2f ms   %d rows recorded\n",
                (std::string("block read, ") + trafficName(t)).c_str(), median(wall), median(cpu),
                rows);
    return true;
}

// What keeping the last steps costs while the window is closed and the log off: per exchange,
// over the session's signal alone, and the words made of a full store of kept steps when the
// window opens.
constexpr double kKeptStepsGoalUs = 2.0;   // per exchange: far under the 7 ms a frame takes
constexpr double kKeptOpenGoalMs = 300.0;  // the window opened after a long unattended run

double stepsUs(Session& s, int exchanges) {
    const QByteArray frame = BuildFrame(FrameTarget{}, WriteBody(0x30, 0x18, 0x05, 0x00));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < exchanges; ++i) {
        emit s.linkExchange(LinkExchange{LinkExchange::Sent, frame, 'S', 0, {}});
        emit s.linkExchange(LinkExchange{LinkExchange::Acked, frame, 'S', 0, {}});
    }
    return double(timer.nsecsElapsed()) / exchanges / 1000.0;
}

void measureKeptSteps() {
    const int exchanges = TrafficService::kKeptSteps;  // more steps than are kept
    QTemporaryDir dir;
    Session bare(std::make_unique<QtSerialPort>(), std::make_unique<CountingPrompter>(),
                 dir.path());
    const double signalUs = stepsUs(bare, exchanges);
    Session s(std::make_unique<QtSerialPort>(), std::make_unique<CountingPrompter>(), dir.path());
    TrafficService traffic(s, dir.path());
    const double keptUs = stepsUs(s, exchanges) - signalUs;
    std::printf("  %-32s %8.2f us per exchange  bound %5.2f us  %-6s (over the signal's %.2f us)\n",
                "steps kept, window closed", keptUs, kKeptStepsGoalUs,
                verdict(keptUs <= kKeptStepsGoalUs), signalUs);
    const int kept = traffic.keptSteps();
    QElapsedTimer timer;
    timer.start();
    traffic.setWindowOpen(true);
    const int rows = traffic.model().storedRows();
    const double openMs = timer.nsecsElapsed() / 1e6;
    std::printf("  %-32s %8.1f ms            bound %5.0f ms  %-6s (%d steps kept, %d rows)\n",
                "window opened over them", openMs, kKeptOpenGoalMs,
                verdict(openMs <= kKeptOpenGoalMs), kept, rows);
}

// The recorder's own cost, without the line: a write exchange's two steps (sent, ACK) through
// the session's signal, per exchange.
void measureTrafficSteps() {
    measureKeptSteps();
    const int exchanges = 20000;
    for (TrafficSetUp t : {TrafficSetUp::Closed, TrafficSetUp::WindowOpen, TrafficSetUp::LogOn}) {
        QTemporaryDir dir;
        auto* prompter = new CountingPrompter;
        Session s(std::make_unique<QtSerialPort>(), std::unique_ptr<Prompter>(prompter),
                  dir.path());
        TrafficService traffic(s, dir.path());
        if (t == TrafficSetUp::WindowOpen)
            traffic.setWindowOpen(true);
        if (t == TrafficSetUp::LogOn)
            traffic.setLogEnabled(true);
        const double us = stepsUs(s, exchanges);
        if (traffic.log())
            traffic.log()->drain();
        std::printf("  %-32s %10.2f us per exchange on the panel thread (%d exchanges)\n",
                    (std::string("recording, ") + trafficName(t)).c_str(), us, exchanges);
    }
}

bool measureTraffic(int runs) {
    // The log file goes into a scratch data directory, not the user's.
    QTemporaryDir data;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    bool ok = true;
    for (TrafficSetUp t : {TrafficSetUp::Closed, TrafficSetUp::WindowOpen, TrafficSetUp::LogOn})
        ok = ok && measureTrafficRead(t, runs);
    for (TrafficSetUp t : {TrafficSetUp::Closed, TrafficSetUp::WindowOpen, TrafficSetUp::LogOn}) {
        const std::string label = std::string("drag, ") + trafficName(t);
        ok = ok && measureDrag(
                       9600, 0, false, [t](PanelRig& rig) { setUpTraffic(rig, t); }, label.c_str());
    }
    measureTrafficSteps();
    if (before.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", before);
    return ok;
}

// Tally: a TSL 5.0 datagram on the loopback to the lamp on the status line, with the line idle
// and while a bar is dragged; and the windows' event loop while a sender floods the listener.
constexpr double kTallyLampGoalMs = 50.0;
constexpr int kTallyFloodPerSecond = 20000;  // ten times what a sender is allowed

bool measureTally(int runs) {
    PanelRig rig(camsim());
    if (!rig.start(9600))
        return false;
    Preferences prefs = rig.s->preferences();
    prefs.tally.enabled = true;
    prefs.tally.port = 0;
    prefs.tally.silenceMs = 0;
    rig.s->setPreferences(prefs);
    const quint16 port = rig.s->tally.port();
    ui::TallyLamps& lamps = *rig.main->tallyLamps();
    QUdpSocket mixer;
    QElapsedTimer clock;
    clock.start();
    // Programme and preview by turns on the camera of the single-camera mode, display 0.
    const auto cuts = [&](int count) {
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const bool onAir = i % 2 == 0;
            const QString wanted = onAir ? QStringLiteral("ON AIR") : QStringLiteral("PREVIEW");
            const qint64 t0 = clock.nsecsElapsed();
            mixer.writeDatagram(test::Umd5Packet(0, {{0, onAir ? test::kRightRed : test::kRightGreen}}),
                                QHostAddress::LocalHost, port);
            if (!PanelRig::waitFor([&] { return lamps.statusText() == wanted; }, 2000))
                return std::vector<double>{};
            ms.push_back((clock.nsecsElapsed() - t0) / 1e6);
            QThread::msleep(3);
        }
        return ms;
    };
    const int count = std::max(20, runs * 8);
    const std::vector<double> idle = cuts(count);
    // A drag of the red paint gain, one step every 10 ms, while the cuts come.
    QScrollBar* bar = rig.main->findChild<QScrollBar*>(QStringLiteral("VScroll4"));
    QTimer drag;
    int step = 0;
    QObject::connect(&drag, &QTimer::timeout, [&] { bar->setValue((step++ % 100) - 50); });
    drag.start(10);
    const std::vector<double> dragging = cuts(count);
    drag.stop();
    if (idle.empty() || dragging.empty())
        return false;
    const auto slowest = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("tally (TSL 5.0 over UDP on the loopback, %d cuts each)\n", count);
    std::printf("  %-32s %8.1f ms   slowest %6.1f ms   goal %5.1f ms  %-6s\n",
                "datagram to lamp, line idle", median(idle), slowest(idle), kTallyLampGoalMs,
                verdict(slowest(idle) <= kTallyLampGoalMs));
    std::printf("  %-32s %8.1f ms   slowest %6.1f ms   goal %5.1f ms  %-6s\n",
                "datagram to lamp, during a drag", median(dragging), slowest(dragging),
                kTallyLampGoalMs, verdict(slowest(dragging) <= kTallyLampGoalMs));

    // A sender on another thread floods the listener for two seconds; the windows' loop must
    // keep its turns and the listener cut the sender to its rate.
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::thread flooder([&] {
        QUdpSocket s;
        const QByteArray packet = test::Umd5Packet(0, {{0, test::kRightRed}});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) {
            const int due = static_cast<int>(t.elapsed() * kTallyFloodPerSecond / 1000);
            while (sent < due) {
                s.writeDatagram(packet, QHostAddress::LocalHost, port);
                ++sent;
            }
            QThread::usleep(500);
        }
        flooding = false;
    });
    const TallyCounters before = rig.s->tally.counters();
    LatenessProbe probe;
    PanelRig::waitFor([&] { return !flooding.load(); }, 5000);
    flooder.join();
    PanelRig::waitFor([&] { return false; }, 200);  // what is still in the socket
    probe.stop();
    const TallyCounters& after = rig.s->tally.counters();
    const qint64 taken = after.accepted - before.accepted;
    const qint64 cut = after.flooded - before.flooded;
    std::printf(
        "  %-32s %8.1f ms   goal %5.1f ms  %-6s (%d sent, %lld taken, %lld cut to the "
        "rate, %lld lost in the socket)\n",
        "event loop lateness in a flood", probe.worst, kAnswerGoalMs,
        verdict(probe.worst <= kAnswerGoalMs), sent.load(), static_cast<long long>(taken),
        static_cast<long long>(cut), static_cast<long long>(sent.load() - taken - cut));
    return rig.prompter->problems == 0;
}

}  // namespace

// Block read, block write, single adjustment and drag at one speed, camera delay and pacing.
bool measureSpeed(int baud, int delayMs, bool tick, int runs) {
    LinkFigures f;
    for (int run = 0; run < runs; ++run) {
        if (!measureLink(baud, delayMs, tick, f)) {
            std::printf("%d baud: a run failed\n", baud);
            return false;
        }
    }
    std::printf(
        "%d baud, camera reply delay %d ms, %s (medians of %d runs; base = wire time both "
        "ways at %d bits a byte, plus the camera's delays)\n",
        baud, delayMs, tick ? "paced by the 40 ms tick" : "sent on completion", runs, kBitsPerByte);
    const double readBase = wireMs(f.readBytes, baud) + 32.0 * delayMs;
    const double writeBase = wireMs(f.writeBytes, baud) + 36.0 * delayMs;
    const double adjustWire = wireMs(f.adjustBytes, baud);
    row("block read (32 exchanges)", median(f.readMs), readBase, tick ? 0 : kBlockGoal * readBase,
        QStringLiteral("%1 ticks per exchange").arg(median(f.readTicks), 0, 'f', 2));
    row("block write (36 frames)", median(f.writeMs), writeBase, tick ? 0 : kBlockGoal * writeBase,
        QStringLiteral("%1 ticks per frame").arg(median(f.writeTicks), 0, 'f', 2));
    row("single adjustment to register", median(f.adjustMs), adjustWire,
        tick ? 0 : kAdjustGoal * adjustWire + kAdjustSlackMs,
        QStringLiteral("(median of %1)").arg(f.adjustMs.size()));
    return measureDrag(baud, delayMs, tick);
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's X platform takes --display for the name of a display: ours is taken out before.
    bool throughDisplay = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--display") == 0) {
            throughDisplay = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    QApplication app(argc, argv);
    QApplication::setFont(ui::sansFont(9.75));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runsOpt("runs", "Runs per figure (median).", "n", "5");
    QCommandLineOption speedsOpt("speeds", "Line speeds.", "list", "2400,4800,9600");
    QCommandLineOption delaysOpt("delays", "The camera's reply delays, in ms.", "list", "0,5");
    QCommandLineOption pacingOpt("pacing", "completion, tick or both.", "list", "completion,tick");
    QCommandLineOption idleOpt("idle-seconds", "Length of each idle CPU sample.", "s", "10");
    QCommandLineOption noiseOpt("noise-seconds", "Length of the line-noise sample.", "s", "10");
    QCommandLineOption apiSecondsOpt("api-seconds", "Length of the control API flood.", "s", "10");
    QCommandLineOption apiOnlyOpt("api-only", "Only the control API's figures.");
    QCommandLineOption trafficOpt("traffic-only", "Only the traffic log's figures.");
    QCommandLineOption pageOnlyOpt("page-only", "Only the tablet page's figures.");
    QCommandLineOption tallyOnlyOpt("tally-only", "Only the tally listener's figures.");
    QCommandLineOption fadeOnlyOpt("fade-only", "Only the scene fade's figures.");
    QCommandLineOption programOpt("program-only",
                                  "Only the program's figures: start-up, memory, idle CPU, end.");
    parser.addOptions({runsOpt, speedsOpt, delaysOpt, pacingOpt, idleOpt, noiseOpt, apiSecondsOpt,
                       apiOnlyOpt, trafficOpt, pageOnlyOpt, tallyOnlyOpt, programOpt, fadeOnlyOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());

    bool ok = true;
    if (parser.isSet(apiOnlyOpt)) {
        ok =
            measureApiSet(9600, runs) && measureApiFlood(9600, parser.value(apiSecondsOpt).toInt());
        return ok && failures == 0 ? 0 : 1;
    }
    // --display: only the figures through the X display (block read and write with the windows
    // shown, beside tick pacing, and the first painted window).
    if (throughDisplay) {
        QList<int> speeds, delays;
        for (const QString& speedText : parser.value(speedsOpt).split(','))
            speeds << speedText.toInt();
        for (const QString& delayText : parser.value(delaysOpt).split(','))
            delays << delayText.toInt();
        DisplayBench display(camsim(),
                             QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/orvex-control"),
                             median, verdict);
        return display.report(speeds, delays, runs) && failures == 0 ? 0 : 1;
    }
    if (parser.isSet(programOpt)) {
        std::printf("the program\n");
        return measureProgram(runs, parser.value(idleOpt).toInt()) && failures == 0 ? 0 : 1;
    }
    const auto page = [&] {
        return PageBench(camsim(), QStringLiteral(ORVX_PAGE_DRIVER))
            .report(9600, runs, median, verdict);
    };
    if (parser.isSet(pageOnlyOpt))
        return page() && failures == 0 ? 0 : 1;
    if (parser.isSet(tallyOnlyOpt))
        return measureTally(runs) && failures == 0 ? 0 : 1;
    if (parser.isSet(fadeOnlyOpt)) {
        QList<int> speeds;
        for (const QString& speedText : parser.value(speedsOpt).split(','))
            speeds << speedText.toInt();
        return FadeBench(camsim()).report(speeds, runs, median, verdict) && failures == 0 ? 0 : 1;
    }
    if (parser.isSet(trafficOpt)) {
        std::printf("traffic log at 9600 baud, sent on completion (medians of %d runs)\n", runs);
        return measureTraffic(runs) && failures == 0 ? 0 : 1;
    }
    for (const QString& pacing : parser.value(pacingOpt).split(',')) {
        const bool tick = pacing == QLatin1String("tick");
        // Paced by the tick, the camera's delay hides inside the tick: one delay is enough.
        const QStringList delays = tick ? parser.value(delaysOpt).split(',').mid(0, 1)
                                        : parser.value(delaysOpt).split(',');
        for (const QString& delayText : delays) {
            for (const QString& speedText : parser.value(speedsOpt).split(',')) {
                ok = ok && measureSpeed(speedText.toInt(), delayText.toInt(), tick, runs);
            }
        }
    }
    if (ok) {
        QList<int> speeds;
        for (const QString& speedText : parser.value(speedsOpt).split(','))
            speeds << speedText.toInt();
        ok = FadeBench(camsim()).report(speeds, runs, median, verdict);
    }
    if (ok)
        ok = NetworkBench(camsim()).report(9600, runs, median);
    if (ok) {
        std::printf("overload at 9600 baud\n");
        ok = measureOverload(9600);
    }
    if (ok)
        ok =
            measureApiSet(9600, runs) && measureApiFlood(9600, parser.value(apiSecondsOpt).toInt());
    if (ok)
        ok = page();
    if (ok)
        ok = measureTally(runs);
    if (ok) {
        std::printf("line noise at 9600 baud, no camera\n");
        for (const QString& pacing : parser.value(pacingOpt).split(','))
            ok = ok && measureNoise(9600, parser.value(noiseOpt).toInt(),
                                    pacing == QLatin1String("tick"));
    }
    if (ok) {
        std::printf("traffic log at 9600 baud, sent on completion (medians of %d runs)\n", runs);
        ok = measureTraffic(runs);
    }
    if (ok) {
        std::printf("the program\n");
        ok = measureProgram(runs, parser.value(idleOpt).toInt());
    }
    if (ok && failures > 0)
        std::printf("%d goal(s) missed\n", failures);
    return ok ? 0 : 1;
}
