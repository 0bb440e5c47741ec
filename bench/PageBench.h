/*
 * Measures how long a change takes between the browser page and the panel, in both directions, and
 * what a long drag costs the panel in CPU. One rig serves three stages in order: mouse moves on
 * the tablet page matched to frames on the line, key presses on a desktop bar matched to the
 * page's text, and a drag that the phone page must follow. The page notes its own times in
 * window.__probe, and these are subtracted from or by the panel's times, so both sides must count
 * milliseconds from the same epoch. Between samples the line is given time to go idle, so that one
 * sample does not queue behind another.
 */
#pragma once

#include <sys/resource.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchRig.h"
#include "api/ApiHost.h"
#include "support/BrowserDriver.h"

namespace orvex::bench {

// The tablet page through the real browser: the panel of PanelRig with its control API and page,
// two pages in headless Chromium (a tablet and a phone), figures as medians.
class PageBench {
public:
    PageBench(QString camsim, QString driver)
        : camsim_(std::move(camsim)), driver_(std::move(driver)) {}

    static constexpr double kUpdateGoalMs = 100.0;       // a change shows on the other side within
    static constexpr double kDragCpuGoalPercent = 20.0;  // of one core, two pages open

    // Prints the figures; false when a goal is missed or a step fails. Without a browser it
    // says so and passes.
    bool report(int baud, int runs, const std::function<double(std::vector<double>)>& median,
                const std::function<const char*(bool)>& verdict) {
        PanelRig panel(camsim_);
        if (!panel.start(baud))
            return false;
        api::ApiHost host(*panel.s, panel.dir.filePath(QStringLiteral("api-tokens")));
        Preferences prefs = panel.s->preferences();
        // No fixed port is assumed here: the address below is built from the port the page
        // reports.
        prefs.apiWebSocketPort = 0;
        prefs.apiOscEnabled = false;
        if (!host.apply(prefs).isEmpty() || !host.page())
            return false;
        test::BrowserDriver browser(driver_);
        const QString missing = browser.start();
        std::printf("tablet page at %d baud, headless Chromium (medians of %d)\n", baud,
                    std::max(8, runs * 4));
        if (!missing.isEmpty()) {
            std::printf("  skipped: no browser (%s)\n", qPrintable(missing));
            // The flag decides the result: true ends the benchmark as passed after the skip
            // message, false as failed.
            return browser.unavailable;
        }
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(host.page()->port());
        // A page counts as open only when the load gave 200 and its body has lost the
        // "disconnected" class; a move made earlier could find no connection to the panel.
        const auto open = [&](const char* name, int w, int h, bool touch) {
            return browser.call(QStringLiteral("open"), {{"page", name},
                                                         {"url", url},
                                                         {"width", w},
                                                         {"height", h},
                                                         {"touch", touch}})
                           .toInt() == 200 &&
                   browser.waitFor(QLatin1String(name),
                                   "!document.body.classList.contains('disconnected')");
        };
        if (!open("tablet", 1280, 800, false) || !open("phone", 390, 844, true))
            return false;

        // Every frame the panel puts on the line, with its time.
        std::vector<std::pair<double, QByteArray>> sent;
        // The slot runs inside the signal's emission, so the time kept is that of the report
        // itself, not of a later turn of the event loop.
        QObject::connect(panel.s.get(), &Session::linkExchange, [&](const LinkExchange& step) {
            if (step.kind == LinkExchange::Sent)
                sent.emplace_back(nowMs(), step.bytes);
        });

        // At least eight samples even for few runs: 1 run gives 8, 5 runs give 20. The heading
        // above prints the same expression, so the two must change together.
        const int n = std::max(8, runs * 4);
        const QString redGain = QStringLiteral("[data-param=\"paint.red_gain\"]");
        std::vector<double> moveToLine;
        // The button stays down for the whole loop, so every move continues one drag; it is
        // released after the last sample.
        browser.call(QStringLiteral("mouseDown"), {{"page", "tablet"}, {"selector", redGain}});
        for (int i = 0; i < n; ++i) {
            // The pause runs through 0, 7, 14, 21, 28, 35, 2, 9 ms and so on, so the moves do not
            // all fall at the same point of a periodic timer.
            QThread::msleep(7 * i % 40);
            // The moves alternate in direction and can bring back an earlier value, so old frames
            // must go first or one of them would match at once.
            sent.clear();
            browser.eval(QStringLiteral("tablet"), QStringLiteral("window.__probe.sets = []"));
            browser.call(QStringLiteral("mouseMove"), {{"page", "tablet"}, {"dy", i % 2 ? 6 : -6}});
            if (!browser.waitFor(QStringLiteral("tablet"),
                                 QStringLiteral("window.__probe.sets.length > 0")))
                return false;
            const QJsonObject probe =
                browser.eval(QStringLiteral("tablet"), QStringLiteral("window.__probe")).toObject();
            // The last value the page set is the one looked for on the line; a missing entry would
            // read as 0.
            const int v = probe.value("sets")
                              .toArray()
                              .last()
                              .toObject()
                              .value("values")
                              .toObject()
                              .value("paint.red_gain")
                              .toInt();
            const double moved = probe.value("moves").toArray().last().toDouble();
            // Only the low byte of the value is kept, followed by a zero byte: 5 gives 30 18 05 00
            // and -5 gives 30 18 FB 00. The search is for these four bytes anywhere in a frame, so
            // the framing around them does not matter.
            const QByteArray wanted = QByteArray::fromHex("3018") + char(v) + '\0';
            double onLine = -1;
            if (!PanelRig::waitFor(
                    [&] {
                        // The oldest match wins and carries the time it was sent. A frame already
                        // recorded before this wait began is therefore timed correctly. The
                        // comparison with 0 is just a way to return true, as epoch times are
                        // positive.
                        for (const auto& [t, bytes] : sent)
                            if (bytes.contains(wanted))
                                return (onLine = t) > 0;
                        return false;
                    },
                    5000))
                return false;
            moveToLine.push_back(onLine - moved);
            PanelRig::waitFor([&] { return panel.idle(); }, 5000);
        }
        browser.call(QStringLiteral("mouseUp"), {{"page", "tablet"}});

        // The desktop's bar moved by a real key; the page's fader text changes.
        panel.main->show();
        // A window that is not exposed in time only gives a warning; the key samples still run.
        if (!QTest::qWaitForWindowExposed(panel.main.get()))
            qWarning("the main window was not shown in time");
        QScrollBar* bar = panel.main->findChild<QScrollBar*>(QStringLiteral("VScroll5"));
        bar->setFocus(Qt::TabFocusReason);
        const QString blueValue = QStringLiteral("[data-param=\"paint.blue_gain\"] .value");
        // The watch has to be in place before the first key, since the loop below reads its
        // records.
        browser.call(QStringLiteral("watch"), {{"page", "tablet"}, {"selector", blueValue}});
        std::vector<double> desktopToPage;
        for (int i = 0; i < n; ++i) {
            QThread::msleep(7 * i % 40);
            // Up and Down alternate, so the same texts can come back; without emptying the list,
            // an old record could satisfy the wait.
            browser.eval(QStringLiteral("tablet"), QStringLiteral("window.__probe.updates = []"));
            // Taken before the key is sent, so the panel's own handling of it is part of the
            // figure.
            const double t0 = nowMs();
            QTest::keyClick(bar, i % 2 ? Qt::Key_Down : Qt::Key_Up);
            // keyClick delivers the key before it returns, so the bar can be asked for the text
            // the page should show.
            const QString text = QString::number(bar->value());
            if (!browser.waitFor(
                    QStringLiteral("tablet"),
                    QStringLiteral("window.__probe.updates.some(u => u.text === '%1')").arg(text)))
                return false;
            // The first record with the text gives the moment of the change by the page's clock,
            // so the time spent polling the browser does not count.
            for (const QJsonValue& u :
                 browser.eval(QStringLiteral("tablet"), QStringLiteral("window.__probe.updates"))
                     .toArray())
                if (u.toObject().value("text").toString() == text) {
                    desktopToPage.push_back(u.toObject().value("t").toDouble() - t0);
                    break;
                }
            PanelRig::waitFor([&] { return panel.idle(); }, 5000);
        }

        // A drag of a few seconds on the tablet while the phone follows: the panel's CPU.
        rusage before{}, after{};
        // RUSAGE_SELF covers this process with all its threads: the panel, its API host and the
        // benchmark's own calls. The browser and the simulated camera are separate processes and
        // stay out of it.
        getrusage(RUSAGE_SELF, &before);
        const double began = nowMs();
        browser.call(QStringLiteral("drag"),
                     {{"page", "tablet"}, {"selector", redGain}, {"dy", 300}, {"steps", 180}},
                     60000);
        // Still inside the measured span, so the work left over from the drag counts, in both CPU
        // time and wall time.
        PanelRig::waitFor([&] { return panel.idle(); }, 5000);
        getrusage(RUSAGE_SELF, &after);
        const double wall = nowMs() - began;
        const double cpu = cpuMs(after) - cpuMs(before);
        // A share of one core: 300 ms of CPU over 3000 ms of wall time is 10 %. Several busy
        // threads could take it past 100.
        const double percent = 100.0 * cpu / wall;
        // The phone's text is compared with the panel's own working value, not with the tablet's.
        // The wait allows for an update still on its way, and a miss is reported after the figures
        // rather than ending the run here.
        const bool followed =
            browser.waitFor(QStringLiteral("phone"),
                            QStringLiteral("document.querySelector('[data-param=\"paint.red_gain\"]"
                                           " .value').textContent === '%1'")
                                .arg(panel.s->table.work(Scene::RedGain, panel.s->currentCamera)));

        const double moveMedian = median(moveToLine);
        const double updateMedian = median(desktopToPage);
        std::printf("  %-32s %8.1f ms   goal %7.1f ms  %-6s\n", "fader move to frame on line",
                    moveMedian, kUpdateGoalMs, verdict(moveMedian <= kUpdateGoalMs));
        std::printf("  %-32s %8.1f ms   goal %7.1f ms  %-6s\n", "desktop change to page update",
                    updateMedian, kUpdateGoalMs, verdict(updateMedian <= kUpdateGoalMs));
        std::printf("  %-32s %8.1f %%    goal %7.1f %%   %-6s (%.1f s drag, %s)\n",
                    "panel CPU, drag, two pages", percent, kDragCpuGoalPercent,
                    verdict(percent <= kDragCpuGoalPercent), wall / 1000.0,
                    followed ? "the phone followed" : "THE PHONE DID NOT FOLLOW");
        // A problem box at any stage fails the report, even when all the figures were printed.
        return followed && panel.prompter->problems == 0;
    }

private:
    // The system clock, because its epoch is shared with other processes; a steady clock's zero
    // point need not match the one behind the page's times.
    static double nowMs() {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    // User and system time together: 1.25 s of user and 0.05 s of system time give 1300 ms.
    static double cpuMs(const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
               (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    }

    QString camsim_;
    QString driver_;
};

}  // namespace orvex::bench
