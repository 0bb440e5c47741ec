#pragma once

#include <QtGlobal>

namespace orvex::ui {

// One press of a spin arrow: at the bound nothing happens at all. Only the bound in the
// direction of the step counts, so a value from a file or the camera beyond the other bound
// can still be brought back.
inline bool stepUp(qint16& value, int high) {
    if (value >= high)
        return false;
    ++value;
    return true;
}

inline bool stepDown(qint16& value, int low) {
    if (value <= low)
        return false;
    --value;
    return true;
}

}  // namespace orvex::ui
