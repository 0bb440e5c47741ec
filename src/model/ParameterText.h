#pragma once

// A parameter and its value in the operator's words: the short name and the form the windows
// show, for the names of undo steps, the compare with the camera and the tooltips.

#include <QString>

#include "model/RegisterMap.h"

namespace orvex {

// "R gain", "Lock scan", "Title".
QString ParameterLabel(EntryRef entry);

// A number as its window shows it ("-4", " 18dB", "1/ 60.4", gate size one higher), a choice by
// its button ("AUTO", "3200K"; a value without a button as its number), on/off as "ON"/"OFF".
// camSystem ("NTSC" or "PAL") decides the lock-scan form.
QString ValueText(EntryRef entry, int value, const QString& camSystem);
// A text in quotes.
QString ValueText(const QString& text);

}  // namespace orvex
