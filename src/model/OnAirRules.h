#pragma once

// What disturbs the programme picture of a camera that is on air: the one table the on-air
// guard reads, beside the parameter catalogue. Painting (gains, blacks, master gain and black,
// iris, detail, gamma, knee and every other continuous adjustment) has no row: it is never
// guarded. A change of a parameter is guarded when its row's condition holds for the change;
// an operation when its row says so. A fade is judged by what its start changes at once: the
// switches and choices, each by its own row, as that change alone would be; the numbers it
// moves over time are painting. So a fade that only moves numbers passes, while a recall's
// jump is held.

#include <iterator>

#include "model/RegisterMap.h"

namespace orvex {

// The whole-set operations the guard knows, by what they do to the camera.
enum class OnAirAction : quint8 {
    Parameter,  // a change of one parameter (the row names it)
    AutoWhite,  // the camera's automatic set-ups
    AutoBlack,
    AutoShading,
    BlockWrite,   // Camera, Write: every setting sent
    FileLoad,     // File, Load: the working set replaced from the data file
    SceneRecall,  // a scene button: the scene sent at once, a jump
    SceneFade,    // a fade to a scene or to another camera's look
    SceneClear,   // CLEAR: the scene sent again over the edits
    ScenePreset,  // PRESET: the factory preset sent
};

// When a change of a parameter disturbs the picture.
enum class OnAirWhen : quint8 {
    Never,     // never guarded
    Always,    // an operation that always disturbs it
    Changes,   // any new value
    Becomes,   // the new value is `value` (and the old one was not)
    LeavesTo,  // the new value is not `value` (and differs from the old): something switched on
    Switches,  // an operation guarded as the switches and choices it sets at once are, each by
               // its own row; `doing` then reads "%1, which would at once %2" (the operation,
               // the changes)
};

struct OnAirRule {
    OnAirAction action;
    EntryRef parameter;  // for OnAirAction::Parameter
    OnAirWhen when;
    qint16 value;
    // What it does, for the question and the refusal: "put colour bars on its output". "%1" is
    // the scene's number where there is one.
    const char* doing;

    constexpr bool holds(int before, int after) const {
        switch (when) {
            case OnAirWhen::Never:
                return false;
            case OnAirWhen::Always:
                return true;
            case OnAirWhen::Changes:
                return after != before;
            case OnAirWhen::Becomes:
                return after == value && before != value;
            case OnAirWhen::LeavesTo:
                return after != value && after != before;
            case OnAirWhen::Switches:
                return false;  // its switches' rows decide
        }
        return false;
    }
};

namespace onair {

constexpr OnAirRule parameter(EntryRef p, OnAirWhen when, int value, const char* doing) {
    return {OnAirAction::Parameter, p, when, static_cast<qint16>(value), doing};
}
constexpr OnAirRule operation(OnAirAction a, const char* doing) {
    return {a, Scene::CamMode, OnAirWhen::Always, 0, doing};
}
constexpr OnAirRule bySwitches(OnAirAction a, const char* doing) {
    return {a, Scene::CamMode, OnAirWhen::Switches, 0, doing};
}

}  // namespace onair

inline constexpr OnAirRule kOnAirRules[] = {
    onair::parameter(Scene::BarSw, OnAirWhen::Becomes, 1, "put colour bars on its output (BAR)"),
    onair::parameter(Scene::CamMode, OnAirWhen::Changes, 0, "switch its camera mode"),
    onair::parameter(Cam::IdMode, OnAirWhen::LeavesTo, 0, "show its ID in the picture"),
    onair::parameter(Cam::TitleMode, OnAirWhen::LeavesTo, 0, "show its title in the picture"),
    onair::parameter(Cam::IrisGateMode, OnAirWhen::Becomes, 3,
                     "show the iris gate in the picture (ADJUST)"),
    onair::operation(OnAirAction::AutoWhite, "run AUTO WHITE"),
    onair::operation(OnAirAction::AutoBlack, "run AUTO BLACK (it closes the iris)"),
    onair::operation(OnAirAction::AutoShading, "run AUTO SHADING"),
    onair::operation(OnAirAction::BlockWrite, "write every setting to it (Camera, Write)"),
    onair::operation(OnAirAction::FileLoad, "load the data file (File, Load)"),
    onair::operation(OnAirAction::SceneRecall, "jump to scene %1"),
    onair::bySwitches(OnAirAction::SceneFade, "%1, which would at once %2"),
    onair::operation(OnAirAction::SceneClear, "go back to its scene (CLEAR)"),
    onair::operation(OnAirAction::ScenePreset, "set the factory preset (PRESET)"),
};

// The row of an operation (every operation has one), or of a parameter (nullptr when it has
// none: it is never guarded).
constexpr const OnAirRule* OnAirRuleOf(OnAirAction a) {
    for (const OnAirRule& r : kOnAirRules)
        if (r.action == a && a != OnAirAction::Parameter)
            return &r;
    return nullptr;
}
constexpr const OnAirRule* OnAirRuleOf(EntryRef p) {
    for (const OnAirRule& r : kOnAirRules)
        if (r.action == OnAirAction::Parameter && r.parameter == p)
            return &r;
    return nullptr;
}

namespace onair {

// By value, not by comparing a pointer into the table: the sanitizer build does not take a
// pointer comparison as a constant expression.
constexpr bool hasRow(OnAirAction action) {
    for (const OnAirRule& r : kOnAirRules)
        if (r.action == action)
            return true;
    return false;
}

constexpr bool everyOperationHasARow() {
    for (int a = static_cast<int>(OnAirAction::AutoWhite);
         a <= static_cast<int>(OnAirAction::ScenePreset); ++a)
        if (!hasRow(static_cast<OnAirAction>(a)))
            return false;
    return true;
}

// The continuous adjustments are the operator's job on air: none of them may get a row.
constexpr bool paintingIsNeverGuarded() {
    for (const OnAirRule& r : kOnAirRules)
        if (r.action == OnAirAction::Parameter && r.parameter.kind == EntryRef::SceneEntry &&
            r.parameter.index >= static_cast<quint8>(Scene::MasterBlack))
            return false;
    return true;
}

}  // namespace onair

static_assert(onair::everyOperationHasARow(), "every operation has its row in kOnAirRules");
static_assert(onair::paintingIsNeverGuarded(), "painting a camera on air is never guarded");

}  // namespace orvex
