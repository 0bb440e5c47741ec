#pragma once

// Moves a camera's settings to new values over time, as a lighting console cross-fades: the
// numbers along a straight line in value space, each step a whole value, the switches and
// choices at once at the start. Every step is a change through the parameter service (table,
// windows, one frame), so everything that follows a change follows a fade too.
//
// The wire sets the pace: the next step is queued only once the queue is empty, so a fade
// never builds a backlog, carries as many steps as the line takes, and an adjustment the
// operator makes meanwhile waits behind at most the one exchange on the line. The value a step
// sends is the one the line belongs at when the line is free: a slow line takes larger steps,
// never a late one. QtCore only; tests give it a clock and call advance() themselves.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "app/ParameterService.h"

namespace orvex {

class Session;

struct FadeTarget {
    EntryRef parameter;
    int value = 0;
};

struct FadePlan {
    int camera = 0;
    // Where the camera's settings go. Switches and choices are set at the start in this order
    // (the camera mode moved as its rule needs, see FadeEngine::start); numbers then move.
    QList<FadeTarget> targets;
    // 0: everything at once; otherwise kMinMs to kMaxMs.
    int durationMs = 0;
    // Who asked. An operator's fade is one undo step; a remote client's is not.
    Origin origin = Origin::Operator;
    // A fade to a scene: that scene (1-4) becomes the camera's chosen one at the start, and
    // the edit mark goes once the working set is the scene.
    int scene = 0;
    // A copy of another camera's look: that camera (for the words on the status line).
    int sourceCamera = 0;
};

struct FadeProgress {
    int id = 0;
    int camera = 0;
    int scene = 0;
    int sourceCamera = 0;
    int percent = 0;  // of the fade's time
};

class FadeEngine : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // milliseconds, never going back

    static constexpr int kMinMs = 100;    // 0.1 s
    static constexpr int kMaxMs = 60000;  // 60 s

    explicit FadeEngine(Session& session, QObject* parent = nullptr);

    // Tests set the time; by default a monotonic clock.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Off: nothing moves on its own; tests call advance() (as the link is stepped by hand).
    void setAutomatic(bool on);

    // Starts a fade and returns its number (never 0); 0 when the camera cannot be set now or
    // the time is out of bounds. A fade still running on the camera is stopped first. began()
    // comes before the first change.
    int start(const FadePlan& plan);
    // Stops a fade where it is: what was sent stays sent.
    void stop(int id);
    // Esc, Cancel: every fade stops where it is.
    void stopAll();

    bool running() const { return !fades_.isEmpty(); }
    bool fading(int camera) const;
    QList<FadeProgress> fades() const;
    // "Fading to scene 2: 40 %", and how many more run beside it; empty when none runs.
    QString progressText() const;
    // The words for one fade: "Fading to scene 2", "Fading camera 3 to camera 1".
    static QString doingText(int scene, int sourceCamera, int camera);
    // The undo step's name: "Fade to scene 2", "Match camera 3 to camera 1".
    static QString stepText(int scene, int sourceCamera, int camera);

    // True while the engine itself changes a value; a change made otherwise to a fading
    // parameter takes that parameter out of its fade.
    bool applying() const { return applying_ > 0; }
    // What the parameter service refused of the fade started last, with why: the switches at its
    // start and, for a fade at once, everything.
    QList<std::pair<EntryRef, Rejection>> lastRefused() const { return lastRefused_; }

    // One look at the clock and the line: the next step when the line is free, the end of every
    // fade whose time is over and whose values are all sent. The engine's timers call it.
    void advance();

signals:
    // A fade begins on camera; nothing is changed yet.
    void began(int id, int camera, orvex::Origin origin, const QString& text);
    // The fade's time went a whole per cent further.
    void progressed(int id, int camera, int percent);
    // A fade made scene (1-4) the camera's chosen one, at its start.
    void sceneChosen(int camera, int scene);
    // A fade ended: complete when every value reached its target, else stopped where it was.
    void ended(int id, int camera, bool complete);
    // The same for the operator: "Fade to scene 2 done", "Fade to scene 2 stopped at 40 %".
    void finished(const QString& summary);

private:
    struct Moving {
        EntryRef parameter;
        int from = 0;
        int to = 0;
    };
    struct Fade {
        int id = 0;
        FadePlan plan;
        QList<Moving> moving;
        qint64 startedAt = 0;
        int percent = 0;
        // False once a value was refused or taken out of the fade by another change.
        bool complete = true;
        QList<std::pair<EntryRef, Rejection>> refused;
    };

    qint64 now() const;
    double fraction(const Fade& f, qint64 at) const;
    static int idealValue(const Moving& m, double fraction);
    int current(const Fade& f, EntryRef p) const;
    SetResult apply(const Fade& f, EntryRef p, int v);
    bool stepOne(qint64 at);
    void sendRemaining(Fade& f);
    void dropUnreachable(Fade& f);
    void finishDone(qint64 at);
    void finish(int index, bool reached);
    void noteProgress(qint64 at);
    void schedule(qint64 at);
    void kick();
    void onChanged(EntryRef p, int camera, Origin origin);
    int indexOf(int id) const;

    Session& s_;
    Clock clock_;
    QElapsedTimer elapsed_;
    QList<Fade> fades_;
    QList<std::pair<EntryRef, Rejection>> lastRefused_;
    int lastId_ = 0;
    int applying_ = 0;
    bool automatic_ = true;
    QTimer kick_;  // after a step of the link: the line may be free
    QTimer wake_;  // when the next value or per cent is due
};

}  // namespace orvex
