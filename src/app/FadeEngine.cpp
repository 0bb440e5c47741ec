#include "app/FadeEngine.h"

#include <algorithm>
#include <cmath>

#include "app/Session.h"

namespace orvex {

namespace {

bool isNumber(EntryRef p) {
    return ParameterOf(p).kind == ParameterKind::Number;
}

// The camera mode goes first when it returns to MANUAL (the settings only MANUAL allows are
// refused in AUTO) and last when it goes to AUTO (AUTO takes those settings over); everything
// else keeps its order.
QList<FadeTarget> switchesInOrder(const QList<FadeTarget>& targets) {
    QList<FadeTarget> out;
    for (const FadeTarget& t : targets) {
        if (!isNumber(t.parameter))
            out.append(t);
    }
    const EntryRef mode = Scene::CamMode;
    std::stable_partition(out.begin(), out.end(),
                          [&](const FadeTarget& t) { return t.parameter == mode && t.value == 0; });
    std::stable_partition(out.begin(), out.end(), [&](const FadeTarget& t) {
        return !(t.parameter == mode && t.value != 0);
    });
    return out;
}

}  // namespace

FadeEngine::FadeEngine(Session& session, QObject* parent) : QObject(parent), s_(session) {
    elapsed_.start();
    kick_.setSingleShot(true);
    kick_.setInterval(0);
    connect(&kick_, &QTimer::timeout, this, &FadeEngine::advance);
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &FadeEngine::advance);
    connect(&s_.parameters, &ParameterService::changed, this,
            [this](EntryRef p, int camera, const ParameterValue&, Origin origin) {
                onChanged(p, camera, origin);
            });
    // The link reports every step; the one that ends an exchange may leave the line free.
    connect(&s_, &Session::linkExchange, this, [this] { kick(); });
    connect(&s_, &Session::linkStateChanged, this, [this] { kick(); });
    connect(&s_.blocks, &BlockOperations::queueShortened, this, [this] { kick(); });
    // Another control mode, another table: what a fade moved towards no longer applies.
    connect(&s_, &Session::settingsChanged, this, &FadeEngine::stopAll);
    connect(&s_, &Session::dataFileLoaded, this, &FadeEngine::stopAll);
}

void FadeEngine::setAutomatic(bool on) {
    automatic_ = on;
    if (!on) {
        kick_.stop();
        wake_.stop();
    }
}

qint64 FadeEngine::now() const {
    return clock_ ? clock_() : elapsed_.elapsed();
}

double FadeEngine::fraction(const Fade& f, qint64 at) const {
    if (f.plan.durationMs <= 0)
        return 1.0;
    return std::clamp(double(at - f.startedAt) / f.plan.durationMs, 0.0, 1.0);
}

// Rounded the same way for every parameter, so values that keep an order between them (the
// high gain below the max gain) keep it at every step.
int FadeEngine::idealValue(const Moving& m, double fraction) {
    if (fraction >= 1.0)
        return m.to;
    return m.from + static_cast<int>(std::floor((m.to - m.from) * fraction + 0.5));
}

int FadeEngine::current(const Fade& f, EntryRef p) const {
    const ParameterValue v = s_.parameters.value(p, f.plan.camera);
    const int* n = std::get_if<int>(&v);
    return n ? *n : 0;
}

SetResult FadeEngine::apply(const Fade& f, EntryRef p, int v) {
    ++applying_;
    const SetResult r = s_.parameters.setOn(f.plan.camera, p, v, f.plan.origin);
    --applying_;
    return r;
}

bool FadeEngine::fading(int camera) const {
    for (const Fade& f : fades_) {
        if (f.plan.camera == camera)
            return true;
    }
    return false;
}

int FadeEngine::indexOf(int id) const {
    for (int i = 0; i < fades_.size(); ++i) {
        if (fades_.at(i).id == id)
            return i;
    }
    return -1;
}

QList<FadeProgress> FadeEngine::fades() const {
    QList<FadeProgress> out;
    for (const Fade& f : fades_)
        out.append({f.id, f.plan.camera, f.plan.scene, f.plan.sourceCamera, f.percent});
    return out;
}

QString FadeEngine::doingText(int scene, int sourceCamera, int camera) {
    if (scene > 0)
        return tr("Fading to scene %1").arg(scene);
    return tr("Fading camera %1 to camera %2").arg(camera).arg(sourceCamera);
}

QString FadeEngine::stepText(int scene, int sourceCamera, int camera) {
    if (scene > 0)
        return tr("Fade to scene %1").arg(scene);
    return tr("Match camera %1 to camera %2").arg(camera).arg(sourceCamera);
}

QString FadeEngine::progressText() const {
    if (fades_.isEmpty())
        return QString();
    const Fade& f = fades_.front();
    QString text = tr("%1: %2 %")
                       .arg(doingText(f.plan.scene, f.plan.sourceCamera, f.plan.camera))
                       .arg(f.percent);
    if (fades_.size() > 1)
        text += tr(" (%n more fading)", nullptr, static_cast<int>(fades_.size()) - 1);
    return text;
}

int FadeEngine::start(const FadePlan& plan) {
    if (!s_.parameters.reaches(plan.camera) || plan.camera < 0 || plan.camera >= kCameras)
        return 0;
    if (plan.durationMs != 0 && (plan.durationMs < kMinMs || plan.durationMs > kMaxMs))
        return 0;
    if (plan.scene != 0 && !IsSceneSlot(plan.scene))
        return 0;
    for (int i = fades_.size() - 1; i >= 0; --i) {
        if (fades_.at(i).plan.camera == plan.camera)
            finish(i, false);
    }
    Fade f;
    f.id = ++lastId_;
    f.plan = plan;
    emit began(f.id, plan.camera, plan.origin,
               stepText(plan.scene, plan.sourceCamera, plan.camera));
    if (plan.scene > 0) {
        s_.table.chosenScenes[plan.camera] = static_cast<qint16>(plan.scene);
        emit sceneChosen(plan.camera, plan.scene);
    }
    for (const FadeTarget& t : switchesInOrder(plan.targets)) {
        if (current(f, t.parameter) == t.value)
            continue;
        if (const SetResult why = apply(f, t.parameter, t.value)) {
            f.refused.append({t.parameter, *why});
            f.complete = false;
        }
    }
    for (const FadeTarget& t : plan.targets) {
        if (!isNumber(t.parameter))
            continue;
        const int from = current(f, t.parameter);
        if (from != t.value)
            f.moving.append({t.parameter, from, t.value});
    }
    f.startedAt = now();
    fades_.append(f);
    emit progressed(f.id, f.plan.camera, 0);
    if (plan.durationMs == 0) {
        // At once: every number in its order, the queue's merging as for any adjustment.
        sendRemaining(fades_.last());
        lastRefused_ = fades_.last().refused;
        finishDone(f.startedAt);
        return f.id;
    }
    lastRefused_ = f.refused;
    kick();
    return f.id;
}

void FadeEngine::stop(int id) {
    const int i = indexOf(id);
    if (i >= 0)
        finish(i, false);
}

void FadeEngine::stopAll() {
    while (!fades_.isEmpty())
        finish(0, false);
}

void FadeEngine::finish(int index, bool reached) {
    const Fade f = fades_.takeAt(index);
    const int cam = f.plan.camera;
    const bool complete = reached && f.complete;
    if (complete && f.plan.scene > 0 && cam == s_.parameters.currentCamera()) {
        // The working set is the scene again, as after a recall.
        bool same = true;
        for (int e = 0; e < kSceneEntries; ++e) {
            const Scene entry = static_cast<Scene>(e);
            same = same && s_.table.work(entry, cam) == s_.table.at(entry, cam, f.plan.scene);
        }
        if (same)
            s_.parameters.setEditMark(false);
    }
    if (fades_.isEmpty())
        wake_.stop();
    emit ended(f.id, cam, complete);
    const QString name = stepText(f.plan.scene, f.plan.sourceCamera, cam);
    emit finished(complete || f.percent >= 100 ? tr("%1 done").arg(name)
                                               : tr("%1 stopped at %2 %").arg(name).arg(f.percent));
}

// An operator's move of a fading control, a remote client's set or the camera's answer takes
// that parameter out of its fade; a working set replaced as a whole (another scene, CLEAR,
// PRESET, a refresh of that camera) ends the fade there.
void FadeEngine::onChanged(EntryRef p, int camera, Origin origin) {
    if (applying())
        return;
    for (int i = fades_.size() - 1; i >= 0; --i) {
        Fade& f = fades_[i];
        if (f.plan.camera != camera)
            continue;
        if (origin == Origin::Refresh || origin == Origin::File) {
            finish(i, false);
            continue;
        }
        const auto gone = std::remove_if(f.moving.begin(), f.moving.end(),
                                         [&](const Moving& m) { return m.parameter == p; });
        if (gone == f.moving.end())
            continue;
        f.moving.erase(gone, f.moving.end());
        f.complete = false;
        if (f.moving.isEmpty())
            finish(i, false);
    }
}

void FadeEngine::kick() {
    if (automatic_ && !fades_.isEmpty() && !kick_.isActive())
        kick_.start();
}

void FadeEngine::advance() {
    if (applying() || fades_.isEmpty())
        return;
    const qint64 at = now();
    noteProgress(at);
    if (s_.link.queueLength() == 0) {
        stepOne(at);
    } else if (s_.offline()) {
        // No line to pace the steps: a fade whose time is over queues its end values, which
        // go when the line is back; the others wait for it.
        for (Fade& f : fades_) {
            if (fraction(f, at) >= 1.0)
                sendRemaining(f);
        }
    }
    finishDone(at);
    schedule(at);
}

// The parameter furthest behind its line (by the share of its way), first in plan order on a
// tie, goes one step: to where the line says it belongs now. A step the service refuses (the
// high gain not yet below a max gain still to come) gives the next one its turn.
bool FadeEngine::stepOne(qint64 at) {
    struct Candidate {
        int fade;
        EntryRef parameter;
        int value;
        double lag;
    };
    QList<Candidate> candidates;
    for (int i = 0; i < fades_.size(); ++i) {
        const Fade& f = fades_.at(i);
        const double fr = fraction(f, at);
        for (const Moving& m : f.moving) {
            const int ideal = idealValue(m, fr);
            const int now = current(f, m.parameter);
            if (ideal != now)
                candidates.append({i, m.parameter, ideal,
                                   std::abs(ideal - now) / double(std::abs(m.to - m.from))});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.lag > b.lag; });
    for (const Candidate& c : candidates) {
        if (!apply(fades_.at(c.fade), c.parameter, c.value))
            return true;
    }
    // Nothing the service takes: a fade whose time is over keeps what cannot reach its end.
    for (Fade& f : fades_) {
        if (fraction(f, at) >= 1.0)
            dropUnreachable(f);
    }
    return false;
}

void FadeEngine::dropUnreachable(Fade& f) {
    for (int j = f.moving.size() - 1; j >= 0; --j) {
        const Moving m = f.moving.at(j);
        if (current(f, m.parameter) == m.to)
            continue;
        f.complete = false;
        f.refused.append({m.parameter, s_.parameters.check(m.parameter, m.to, Origin::Operator)
                                           .value_or(Rejection{Rejection::OutOfRange, QString()})});
        f.moving.removeAt(j);
    }
}

void FadeEngine::sendRemaining(Fade& f) {
    // Twice: of two values that keep an order (the gains) one may need the other first.
    for (int round = 0; round < 2; ++round) {
        for (const Moving& m : f.moving) {
            if (current(f, m.parameter) != m.to)
                apply(f, m.parameter, m.to);
        }
    }
    dropUnreachable(f);
}

void FadeEngine::finishDone(qint64 at) {
    for (int i = fades_.size() - 1; i >= 0; --i) {
        const Fade& f = fades_.at(i);
        if (fraction(f, at) < 1.0)
            continue;
        const bool reached = std::all_of(f.moving.begin(), f.moving.end(), [&](const Moving& m) {
            return current(f, m.parameter) == m.to;
        });
        if (!reached)
            continue;
        fades_[i].percent = 100;
        emit progressed(f.id, f.plan.camera, 100);
        finish(i, true);
    }
}

void FadeEngine::noteProgress(qint64 at) {
    for (Fade& f : fades_) {
        const int percent = std::min(99, static_cast<int>(fraction(f, at) * 100));
        if (percent > f.percent) {
            f.percent = percent;
            emit progressed(f.id, f.plan.camera, percent);
        }
    }
}

// The next moment something is due while the line is free: a value that changes, or the next
// whole per cent for the status line.
void FadeEngine::schedule(qint64 at) {
    if (!automatic_ || fades_.isEmpty())
        return;
    qint64 due = at + 1000;
    for (const Fade& f : fades_) {
        const double span = f.plan.durationMs;
        due = std::min(due,
                       f.startedAt + static_cast<qint64>(std::ceil((f.percent + 1) * span / 100)));
        for (const Moving& m : f.moving) {
            const int now = current(f, m.parameter);
            if (now == m.to)
                continue;
            const int d = m.to - m.from;
            const double next = (now + (d > 0 ? 0.5 : -0.5) - m.from) / d;
            due = std::min(due, f.startedAt + static_cast<qint64>(std::ceil(next * span)) + 1);
        }
    }
    wake_.start(static_cast<int>(std::clamp<qint64>(due - at, 1, 1000)));
}

}  // namespace orvex
