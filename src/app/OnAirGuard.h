#pragma once

// The on-air guard: a change or an operation that the rule table (model/OnAirRules.h) marks as
// disturbing the picture, on a camera the vision mixer has on programme, is asked about, held
// or let through as the preferences say (off, ask, block). The operator is asked in a box
// ("Camera 2 is ON AIR: ...?") or, in block mode, told on the status line how to override:
// the same action with Shift held. A remote client gets "on air" unless its request forces it.
// Painting is never guarded, nor the numbers a fade moves, nor what the camera's answers, a
// refresh or a loaded file put into the table. A fade is judged once, before it starts, by the
// switches and choices its start sets at once.

#include <QObject>
#include <QString>
#include <functional>

#include "app/FadeEngine.h"
#include "app/ParameterService.h"
#include "app/tally/TallyConfig.h"
#include "model/OnAirRules.h"

namespace orvex {

class Session;

class OnAirGuard : public QObject {
    Q_OBJECT
public:
    explicit OnAirGuard(Session& session, QObject* parent = nullptr);

    // The operator's override, held while an action is made (the windows install Shift).
    void setOverrideKey(std::function<bool()> held) { overrideKey_ = std::move(held); }

    // A remote request with "force": true, for the time of its one call.
    class Forced {
    public:
        Forced(OnAirGuard& guard, bool force) : guard_(guard), was_(guard.forced_) {
            guard_.forced_ = was_ || force;
        }
        ~Forced() { guard_.forced_ = was_; }
        Forced(const Forced&) = delete;
        Forced& operator=(const Forced&) = delete;

    private:
        OnAirGuard& guard_;
        bool was_;
    };

    // What the guard does now: off unless tally is set up.
    GuardMode mode() const;

    // A change of parameter on camera from before to after. nullopt: it may go ahead. The
    // operator may be asked; nothing else waits.
    SetResult permitChange(EntryRef parameter, int camera, int before, int after, Origin origin);
    // The same without asking anyone: what a remote client would be told.
    SetResult refusesChange(EntryRef parameter, int camera, int before, int after,
                            Origin origin) const;
    // An operation on the current camera (scene: 1-4 for a recall).
    SetResult permit(OnAirAction action, Origin origin, int scene = 0);
    // A fade about to start (to a scene, or to another camera's look): asked about or held
    // when a switch or choice its start sets would be, alone; never for the numbers it moves.
    // The changes the fade then makes pass unasked.
    SetResult permitFade(const FadePlan& plan);

    // An action whose own keys hold Shift (the fade keys): Shift held is not its override, and
    // the status line says how instead.
    class ShiftIsItsKey {
    public:
        ShiftIsItsKey(OnAirGuard& guard, const QString& howToOverride)
            : guard_(guard), was_(guard.howToOverride_) {
            guard_.howToOverride_ = howToOverride;
        }
        ~ShiftIsItsKey() { guard_.howToOverride_ = was_; }
        ShiftIsItsKey(const ShiftIsItsKey&) = delete;
        ShiftIsItsKey& operator=(const ShiftIsItsKey&) = delete;

    private:
        OnAirGuard& guard_;
        QString was_;
    };

    // "Camera 2 is ON AIR: jump to scene 3?"
    QString question(const OnAirRule& rule, int camera, int scene = 0) const;

signals:
    // An operator's action was held in block mode: the words for the status line.
    void held(const QString& text);

private:
    // The rule that holds for this request, or nullptr when it may go ahead untouched.
    const OnAirRule* guarding(const OnAirRule* rule, int camera, Origin origin) const;
    SetResult decide(const OnAirRule& rule, int camera, Origin origin, int scene);
    SetResult decide(const QString& doing, int camera, Origin origin);
    QString doing(const OnAirRule& rule, int scene) const;
    QString cameraWords(int camera) const;
    QString question(const QString& doing, int camera) const;
    Rejection remoteRefusal(const QString& doing, int camera) const;

    Session& s_;
    std::function<bool()> overrideKey_;
    QString howToOverride_;  // empty: Shift held
    bool forced_ = false;
};

}  // namespace orvex
