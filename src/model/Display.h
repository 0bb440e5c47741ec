#pragma once

#include <QString>

#include "model/Settings.h"

namespace orvex {

// A value label: plain decimal ("-5", "0", "12").
QString PlainNumber(int v);

// Signed-number form: a blank in place of the plus sign, then the digits (" 5", "-5").
QString SignedNumber(int v);

// The dB displays: signed-number form followed by "dB" (" 18dB", "-3dB").
QString FormatDb(int v);

// The lock-scan display for a lock-scan value on NTSC or PAL: a shutter time "1/ 60.4",
// frames " 2/30", or, beyond the field (above 262 lines on NTSC, 312 on PAL), "300 lines".
QString LockScanText(int v, TvSystem system);

}  // namespace orvex
