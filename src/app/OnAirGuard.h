#pragma once

// The on-air guard: a change or an operation that the rule table (model/OnAirRules.h) marks as
// disturbing the picture, on a camera the vision mixer has on programme, is asked about, held
// or let through as the preferences say (off, ask, block). The operator is asked in a box
// ("Camera 2 is ON AIR: ...?") or, in block mode, told on the status line how to override:
// the same action with Shift held. A remote client gets "on air" unless its request forces it.
// Painting is never guarded, nor a fade, nor what the camera's answers, a refresh or a loaded
// file put into the table.

#include <QObject>
#include <QString>
#include <functional>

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

    // "Camera 2 is ON AIR: jump to scene 3?"
    QString question(const OnAirRule& rule, int camera, int scene = 0) const;

signals:
    // An operator's action was held in block mode: the words for the status line.
    void held(const QString& text);

private:
    // The rule that holds for this request, or nullptr when it may go ahead untouched.
    const OnAirRule* guarding(const OnAirRule* rule, int camera, Origin origin) const;
    SetResult decide(const OnAirRule& rule, int camera, Origin origin, int scene);
    QString doing(const OnAirRule& rule, int scene) const;
    QString cameraWords(int camera) const;
    Rejection remoteRefusal(const OnAirRule& rule, int camera, int scene) const;

    Session& s_;
    std::function<bool()> overrideKey_;
    bool forced_ = false;
};

}  // namespace orvex
