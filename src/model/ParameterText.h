#pragma once

// A parameter and its value in words, from its descriptor: the names people read, the value as
// its window shows it, and its unit. The windows' value labels, the undo steps, the compare with
// the camera, the tooltips, the traffic log and the control API all word values this way.

#include <QString>

#include "model/ParameterCatalogue.h"
#include "model/Settings.h"

namespace orvex {

// The value label's text exactly as the window shows it: "-4", " 18dB", "-3dB", "1/ 60.4",
// " 2/30", "300 lines", the gate size one higher; the lock scan by the television system.
QString ShownText(const ParameterRow& p, int value, TvSystem system);

// A value in a sentence: a number as its label shows it without the leading blank ("18dB",
// "1/ 60.4"), a choice by its button ("AUTO", "1 TRIG", "75ohm"; a value without a button as
// its number), on/off as "ON"/"OFF".
QString ValueText(const ParameterRow& p, int value, TvSystem system);
QString ValueText(EntryRef entry, int value, TvSystem system);
// A text in quotes.
QString ValueText(const QString& text);

// The unit a number is counted in ("dB"), or empty where its display says it (the lock scan's
// speed, frames or lines) or it has none.
QString UnitOf(const ParameterRow& p);

// "R gain", "Lock scan", "Title": the short name in sentences.
QString ParameterLabel(EntryRef entry);

// The caption of the field's control, as the traffic log names it: "R GAIN", "WHITE BAL".
QString FieldName(EntryRef entry);
// "R GAIN = -10".
QString FieldSetting(EntryRef entry, int value, TvSystem system);

}  // namespace orvex
