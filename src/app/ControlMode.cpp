#include "app/ControlMode.h"

namespace orvex {

ControlModeRules RulesFor(const QString& ctlMode) {
    if (ctlMode == QLatin1String("KMW"))
        return {FrameForm::OneWay, false, false, false, false};
    if (ctlMode == QLatin1String("PDM"))
        return {FrameForm::MultiCamera, true, true, true, true};
    return {FrameForm::Plain, true, true, false, true};
}

}  // namespace orvex
