#pragma once

// What is in force now, from the descriptors and what the windows show: whether a parameter can
// be set (the windows enable its control exactly then, the parameter service refuses it
// otherwise) and the limits its value may take. The parameter service gives the state of the
// current camera (ParameterService::state()); anything else that must agree with the windows
// (the control API, the tablet page, the on-air guard) asks these functions with it.

#include "model/ParameterCatalogue.h"
#include "model/Settings.h"

namespace orvex {

// What the rules read: the current camera's camera mode, AGC mode, lens type and gains, the
// control mode and the television system.
struct PanelState {
    int cameraMode = 0;  // 0 MANUAL, 1 AUTO
    int agcMode = 0;     // as stored: 0 OFF, 1 MANUAL, 2 ON
    int lensType = 0;    // 0 VIDEO, 1 DC
    int highGain = 9;
    int maxGain = 18;
    bool multiCamera = false;  // the multi-camera unit
    TvSystem system = TvSystem::Ntsc;
};

// The AGC mode the windows show and the camera uses: ON while the camera mode is AUTO.
int AgcModeInUse(const PanelState& s);

// The conditions (Condition bits) that hold now.
quint8 ConditionsNow(const PanelState& s);

// Whether the parameter can be set now: every condition its row names holds.
bool Available(const ParameterRow& p, const PanelState& s);
// Whether one member of a Choice can be chosen now: the parameter is available and, for a
// member with conditions of its own (AES needs a DC lens), those hold too.
bool MemberAvailable(const ParameterRow& p, int value, const PanelState& s);

// A number's limits in force now, never beyond the row's own range: the iris gate by the
// television system, each gain on its own side of the other; the row's own range otherwise (0..1
// for OnOff, the members' extremes for a Choice, 0 and the most characters for a Text).
struct ValueLimits {
    int low;
    int high;
};
ValueLimits LimitsNow(const ParameterRow& p, const PanelState& s);

// Whether a parameter's value is one the conditions read, so that a change of it can switch
// other parameters on or off (camera mode, AGC mode, lens type).
bool DecidesConditions(EntryRef e);

}  // namespace orvex
