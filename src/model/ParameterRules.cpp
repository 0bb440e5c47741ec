/*
 * Turns the panel's state into condition bits, against which a parameter's row and its guarded
 * member are tested by mask. Value limits come separately, from the row's range adjusted by the
 * television system or the opposite gain. Nothing is stored between calls, so an answer is only as
 * current as the PanelState passed in.
 */
#include "model/ParameterRules.h"

#include <algorithm>

namespace orvex {

namespace {

constexpr int kAgcOffMode = 0;
constexpr int kAgcManualMode = 1;
constexpr int kAgcOnMode = 2;

}  // namespace

int AgcModeInUse(const PanelState& s) {
    // Any nonzero camera mode overrides the stored AGC mode without changing it, so the stored
    // mode counts again once the camera mode returns to 0.
    return s.cameraMode == 0 ? s.agcMode : kAgcOnMode;
}

quint8 ConditionsNow(const PanelState& s) {
    quint8 c = 0;
    if (s.cameraMode == 0)
        c |= kManualCamera;
    if (s.lensType == 1)
        c |= kDcLens;
    switch (AgcModeInUse(s)) {
        case kAgcOffMode:
            c |= kAgcOff;
            break;
        case kAgcManualMode:
            c |= kAgcManual;
            break;
        case kAgcOnMode:
            c |= kAgcOn;
            break;
        default:  // a mode no button shows leaves every gain control off
            break;
    }
    if (s.multiCamera)
        c |= kMultiCamera;
    return c;
}

bool Available(const ParameterRow& p, const PanelState& s) {
    // Extra bits do no harm, and a row with no conditions always passes. A row needing
    // kManualCamera and kAgcManual fails while AGC is ON, since only the first bit is set.
    return (ConditionsNow(s) & p.conditions) == p.conditions;
}

bool MemberAvailable(const ParameterRow& p, int value, const PanelState& s) {
    if (!Available(p, s))
        return false;
    return value != p.guardedMember ||
           (ConditionsNow(s) & p.memberConditions) == p.memberConditions;
}

ValueLimits LimitsNow(const ParameterRow& p, const PanelState& s) {
    ValueLimits l{ParameterMinimum(p),
                  p.kind == ParameterKind::Text ? ParameterMaxLength(p) : ParameterMaximum(p)};
    switch (p.limits) {
        case LimitRule::Fixed:
            break;
        case LimitRule::GateVertical:
            l.high = s.system == TvSystem::Pal ? 8 : 6;
            break;
        case LimitRule::GateSize:
            l.high = s.system == TvSystem::Pal ? 3 : 2;
            break;
        case LimitRule::AboveHighGain:
            // The gains may not meet: with highGain 9 the lowest value is 10, unless the row's own
            // minimum is higher.
            l.low = std::max(l.low, s.highGain + 1);
            break;
        case LimitRule::BelowMaxGain:
            l.high = std::min(l.high, s.maxGain - 1);
            break;
    }
    return l;
}

bool DecidesConditions(EntryRef e) {
    // Keep in step with the entries ConditionsNow reads, or a change of one would not be reported
    // as switching other parameters.
    return e == EntryRef(Scene::CamMode) || e == EntryRef(Scene::AgcSw) ||
           e == EntryRef(Cam::LensType);
}

}  // namespace orvex
