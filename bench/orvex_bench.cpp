// The link against the wire limit: the real panel code and port layer on a pseudo-terminal with
// orvex-camsim on the far end, pacing its line to the baud rate as a real line does.
//   orvex-bench [--runs N] [--speeds 2400,4800,9600] [--idle-seconds S]
// Network lines are measured through the distribution's ser2net on the loopback.
// Figures are medians over the runs. Needs a Qt platform (offscreen is fine).
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchRig.h"
#include "NetworkBench.h"
#include "app/RegisterTransfer.h"
#include "widgets/Design.h"

using namespace orvex;
using namespace orvex::bench;

namespace {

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

void row(const char* what, double ms, double wire, const QString& extra = QString()) {
    std::printf("  %-34s %9.1f ms   wire %8.1f ms   ratio %5.2f  %s\n", what, ms, wire, ms / wire,
                qPrintable(extra));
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

bool measureLink(int baud, LinkFigures& f) {
    PanelRig rig(camsim());
    if (!rig.start(baud))
        return false;
    ui::Form1& m = *rig.main;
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
    SendMainSettings(rig.s->link, rig.s->table, rig.s->CurCam);
    SendSub1Settings(rig.s->link, rig.s->table, rig.s->CurCam);
    SendSub2Settings(rig.s->link, rig.s->table, rig.s->CurCam);
    const int frames = rig.s->link.TxCount();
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
        m.VScroll4->setValue(i * 9);
        if (!PanelRig::waitFor([&] { return rig.camera.lastWrite == "30/18 " + want + " 00"; },
                               5000))
            return false;
        f.adjustMs.push_back(t.nsecsElapsed() / 1e6);
        PanelRig::waitFor([&] { return rig.idle(); }, 5000);
    }
    f.adjustBytes = 8;
    return rig.prompter->problems == 0;
}

bool measureDrag(int baud) {
    PanelRig rig(camsim());
    if (!rig.start(baud))
        return false;
    QScrollBar* bar = rig.main->VScroll4;
    bar->setValue(-128);
    PanelRig::waitFor([&] { return rig.idle(); }, 5000);
    // Across the whole range at 60 changes a second, as a hand on the bar.
    int maxQueue = 0;
    QElapsedTimer t;
    t.start();
    const int changes = 255;
    for (int i = 1; i <= changes; ++i) {
        const qint64 due = qint64(i) * 1000000000 / 60;
        while (t.nsecsElapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        bar->setValue(-128 + i);
        maxQueue = std::max(maxQueue, rig.s->link.TxCount());
    }
    QElapsedTimer lag;
    lag.start();
    const bool final =
        PanelRig::waitFor([&] { return rig.camera.lastWrite == "30/18 7F 00"; }, 5000);
    const double lagMs = lag.nsecsElapsed() / 1e6;
    std::printf(
        "  %-34s lag %6.1f ms (%.1f ticks)   largest queue %d   camera writes %d for %d "
        "changes   final value %s\n",
        "drag VScroll4 -128..127 @60/s", lagMs, lagMs / kTimer1Ms, maxQueue, rig.camera.writes - 1,
        changes, final ? "delivered" : "MISSING");
    return final;
}

// Ten block writes queued at once and the bar dragged while they drain: every frame arrives,
// and the event loop keeps answering.
bool measureOverload(int baud) {
    PanelRig rig(camsim());
    if (!rig.start(baud))
        return false;
    for (int i = 0; i < 10; ++i) {
        SendMainSettings(rig.s->link, rig.s->table, rig.s->CurCam);
        SendSub1Settings(rig.s->link, rig.s->table, rig.s->CurCam);
        SendSub2Settings(rig.s->link, rig.s->table, rig.s->CurCam);
    }
    const int queued = rig.s->link.TxCount();
    const int writesBefore = rig.camera.writes;
    // The event loop's answer time: a 10 ms timer and how late each of its ticks comes.
    QElapsedTimer since;
    since.start();
    qint64 last = 0;
    double worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e6 - 10.0);
        last = now;
    });
    probe.start(10);
    int changes = 0;
    QElapsedTimer drag;
    drag.start();
    while (!rig.idle() || changes < 255) {
        if (changes < 255 && drag.nsecsElapsed() >= qint64(changes + 1) * 1000000000 / 60) {
            rig.main->VScroll4->setValue(-127 + changes);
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
        delivered >= queued + 1 ? "none lost" : "FRAMES LOST", since.elapsed() / 1000.0, worst);
    return delivered >= queued + 1;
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
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        Camera cam(camsim(), dir.path());
        if (!cam.start(9600))
            return false;
        QProcess panel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVX_COM1", cam.link());
        env.insert("ORVX_REPORT_SHOWN", "1");
        env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
        panel.setProcessEnvironment(env);
        panel.setWorkingDirectory(dir.path());
        QElapsedTimer t;
        t.start();
        panel.start(control, {});
        if (!panel.waitForStarted(5000))
            return false;
        while (!panel.readAllStandardOutput().contains("shown")) {
            if (!panel.waitForReadyRead(10000))
                return false;
        }
        startMs.push_back(t.nsecsElapsed() / 1e6);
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
        panel.kill();
        panel.waitForFinished(3000);
    }
    std::printf("  %-34s %9.1f ms (median of %d, process start to main window shown)\n", "start-up",
                median(startMs), runs);
    std::printf("  %-34s %9.0f KiB resident after start-up (median of %zu)\n", "memory",
                median(rssKb), rssKb.size());
    const double cpu = median(cpuPerMin);
    std::printf(
        "  %-34s %9.2f s of CPU per minute idle with the link open = %.2f %% of one core "
        "(median of %zu runs of %d s)\n",
        "idle", cpu, cpu / 60.0 * 100.0, cpuPerMin.size(), idleSeconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(ui::sansFont(9.75));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runsOpt("runs", "Runs per figure (median).", "n", "5");
    QCommandLineOption speedsOpt("speeds", "Line speeds.", "list", "2400,4800,9600");
    QCommandLineOption idleOpt("idle-seconds", "Length of each idle CPU sample.", "s", "10");
    parser.addOptions({runsOpt, speedsOpt, idleOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());

    bool ok = true;
    for (const QString& speedText : parser.value(speedsOpt).split(',')) {
        const int baud = speedText.toInt();
        LinkFigures f;
        for (int run = 0; run < runs && ok; ++run)
            ok = measureLink(baud, f);
        if (!ok) {
            std::printf("%d baud: a run failed\n", baud);
            break;
        }
        std::printf(
            "%d baud (medians of %d runs; wire = bits on the line both ways, %d per byte)\n", baud,
            runs, kBitsPerByte);
        row("block read (32 exchanges)", median(f.readMs), wireMs(f.readBytes, baud),
            QStringLiteral("%1 ticks per exchange").arg(median(f.readTicks), 0, 'f', 2));
        row("block write (36 frames)", median(f.writeMs), wireMs(f.writeBytes, baud),
            QStringLiteral("%1 ticks per frame").arg(median(f.writeTicks), 0, 'f', 2));
        row("single adjustment to register", median(f.adjustMs), wireMs(f.adjustBytes, baud),
            QStringLiteral("(median of %1)").arg(f.adjustMs.size()));
        ok = measureDrag(baud);
    }
    if (ok)
        ok = NetworkBench(camsim()).report(9600, runs, median);
    if (ok) {
        std::printf("overload at 9600 baud\n");
        ok = measureOverload(9600);
    }
    if (ok) {
        std::printf("the program\n");
        ok = measureProgram(runs, parser.value(idleOpt).toInt());
    }
    return ok ? 0 : 1;
}
