#pragma once

#include <QString>

#include "link/Frames.h"
#include "model/Settings.h"

namespace orvex {

// What each control mode means for the link and the windows.
struct ControlModeRules {
    FrameForm form;        // how frames are addressed
    bool repliesRead;      // ACK, NAK and answer frames are read
    bool timeoutTimers;    // Timer2 and Timer3 run
    bool cameraSelection;  // cameras 1..8 chosen with the camera buttons
    bool blockRead;        // Camera, Read is offered
};

ControlModeRules RulesFor(ControlMode mode);

}  // namespace orvex
