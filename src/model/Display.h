#pragma once

#include <QString>

namespace orvex {

// A value label: plain decimal ("-5", "0", "12").
QString PlainNumber(int v);

// Signed-number form: a blank in place of the plus sign, then the digits (" 5", "-5").
QString SignedNumber(int v);

// The dB displays: signed-number form followed by "dB" (" 18dB", "-3dB").
QString FormatDb(int v);

// The lock-scan display for a lock-scan value on "NTSC" or "PAL".
QString LockScanText(int v, const QString& camSystem);

}  // namespace orvex
