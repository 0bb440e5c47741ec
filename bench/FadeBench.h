#pragma once

// Scene fades against the wire: how many steps a second a fade puts on the line at a speed,
// beside the exchanges the line can carry, and how much longer an operator's single adjustment
// takes to reach the camera while a fade runs than on an idle line.

#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchRig.h"
#include "app/PanelActions.h"
#include "link/Frames.h"

namespace orvex::bench {

class FadeBench {
public:
    using Median = std::function<double(std::vector<double>)>;
    using Verdict = std::function<const char*(bool)>;

    // A fade keeps this share of the line's exchanges busy with its steps.
    static constexpr double kStepsGoal = 0.7;
    // The gap before a frame and the event loop's turn, beside the one exchange a fade may add.
    static constexpr double kDelaySlackMs = 2.0;
    static constexpr int kFadeMs = 2000;

    explicit FadeBench(QString camsim) : camsim_(std::move(camsim)) {}

    bool report(const QList<int>& speeds, int runs, const Median& median, const Verdict& verdict) {
        std::printf(
            "scene fade, sent on completion (medians of %d runs; wire limit = exchanges a second, "
            "a frame and its ACK at 10 bits a byte)\n",
            runs);
        for (int baud : speeds) {
            std::vector<double> rate, alone, during;
            for (int run = 0; run < runs; ++run) {
                if (!measure(baud, &rate, &alone, &during)) {
                    std::printf("  %d baud: a run failed\n", baud);
                    return false;
                }
            }
            const double exchangeMs = 9 * 10 * 1000.0 / baud;
            const double limit = 1000.0 / exchangeMs;
            const double steps = median(rate);
            std::printf(
                "  %5d baud  steps of a %d s fade     %7.1f /s   wire limit %7.1f /s   "
                "ratio %4.2f   goal >= %.2f  %s\n",
                baud, kFadeMs / 1000, steps, limit, steps / limit, kStepsGoal,
                verdict(steps >= kStepsGoal * limit && steps <= limit));
            const double worst = *std::max_element(during.begin(), during.end()) - median(alone);
            const double bound = exchangeMs + kDelaySlackMs;
            std::printf(
                "  %5d baud  adjustment during it   %7.1f ms   alone %7.1f ms   added "
                "%5.1f ms (worst %5.1f)   bound %5.1f ms: one exchange  %s\n",
                baud, median(during), median(alone), median(during) - median(alone), worst, bound,
                verdict(worst <= bound));
        }
        return true;
    }

private:
    // One run at baud: the fade's steps a second, and eight single adjustments of the master
    // black (no part of the fade) on the idle line and then during the fade.
    bool measure(int baud, std::vector<double>* rate, std::vector<double>* alone,
                 std::vector<double>* during) {
        PanelRig rig(camsim_);
        if (!rig.start(baud))
            return false;
        Session& s = *rig.s;
        // Past the care the first exchange after the line came up is taken with.
        QScrollBar* bar = rig.main->findChild<QScrollBar*>("VScroll1");
        if (!adjust(rig, bar, 1, nullptr))
            return false;
        for (int i = 1; i <= 8; ++i) {
            if (!adjust(rig, bar, 1 + i, alone))
                return false;
        }

        // Scene 2: the paint and the iris far away, so that the fade always has a step to take.
        s.table.CopyScene(s.currentCamera, 2, 0);
        const Scene bars[] = {Scene::RedGain, Scene::BlueGain, Scene::RedBlack, Scene::BlueBlack,
                              Scene::IrisLevel};
        for (Scene e : bars)
            s.table.at(e, s.currentCamera, 2) =
                e == Scene::BlueGain || e == Scene::RedBlack ? -120 : 120;
        s.table.at(Scene::MasterBlack, s.currentCamera, 2) =
            s.table.work(Scene::MasterBlack, s.currentCamera);
        const int writesBefore = rig.camera.writes;
        QElapsedTimer t;
        t.start();
        if (FadeToScene(s, 2, kFadeMs, Origin::Operator) == 0)
            return false;
        // A few adjustments while it runs, at different points of its exchanges.
        for (int i = 1; i <= 8 && s.fades.running(); ++i) {
            PanelRig::waitFor([&] { return t.elapsed() >= i * kFadeMs / 10; }, kFadeMs);
            if (!adjust(rig, bar, 20 + i, during))
                return false;
        }
        if (!PanelRig::waitFor([&] { return !s.fades.running() && rig.idle(); }, 30000))
            return false;
        const double seconds = t.nsecsElapsed() / 1e9;
        // The adjustments are the operator's, not the fade's.
        const int steps = rig.camera.writes - writesBefore - 8;
        rate->push_back(steps / seconds);
        for (Scene e : bars) {
            if (s.table.work(e, s.currentCamera) != s.table.at(e, s.currentCamera, 2))
                return false;
        }
        return rig.prompter->problems == 0;
    }

    // The bar to value by the operator; the time until the camera acknowledged it.
    static bool adjust(PanelRig& rig, QScrollBar* bar, int value, std::vector<double>* ms) {
        QThread::msleep(3);
        const QByteArray frame =
            BuildFrame(FrameTarget{}, WriteBody(0x30, 0x2B, static_cast<quint8>(value), 0));
        bool held = false;
        const QMetaObject::Connection watch =
            QObject::connect(rig.s.get(), &Session::linkExchange, [&](const LinkExchange& step) {
                held = held || (step.kind == LinkExchange::Acked && step.bytes == frame);
            });
        QElapsedTimer t;
        t.start();
        bar->setValue(value);
        const bool ok = PanelRig::waitFor([&] { return held; }, 5000);
        QObject::disconnect(watch);
        if (!ok)
            return false;
        if (ms)
            ms->push_back(t.nsecsElapsed() / 1e6);
        return PanelRig::waitFor([&] { return rig.s->fades.running() || rig.idle(); }, 5000);
    }

    QString camsim_;
};

}  // namespace orvex::bench
