/*
 * Turns a control mode into the fixed set of rules for the link and the windows.
 */
#include "app/ControlMode.h"

namespace orvex {

ControlModeRules RulesFor(ControlMode mode) {
    switch (mode) {
        case ControlMode::OneWay:
            return {FrameForm::OneWay, false, false, false, false};
        case ControlMode::MultiCamera:
            return {FrameForm::MultiCamera, true, true, true, true};
        case ControlMode::Standard:
            break;
    }
    // A value outside the enum also lands here.
    return {FrameForm::Plain, true, true, false, true};
}

}  // namespace orvex
