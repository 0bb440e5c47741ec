#pragma once

// The names and value words the windows show for every register field, for texts that speak
// of the camera's settings outside the windows (the traffic log).

#include <QString>

#include "model/RegisterMap.h"

namespace orvex {

// The caption of the field's control: "R GAIN", "WHITE BAL", "TITLE".
QString FieldName(EntryRef entry);

// A field's value as its window shows it: the member's caption for a button group ("MEMORY"),
// "18dB" for the gain steps, the lock-scan text, the plain number otherwise. A value that no
// member has is given as its number.
QString FieldValueText(EntryRef entry, int value, const QString& camSystem);

// "R GAIN = -10".
QString FieldSetting(EntryRef entry, int value, const QString& camSystem);

}  // namespace orvex
