#pragma once

#include <QString>
#include <QtGlobal>

namespace orvex {

// Whether the camera really holds the panel's value of a parameter.
enum class Confirmation : quint8 {
    Unknown,    // nothing exchanged since start-up or a file load, or sent on the 1-way line
    Pending,    // queued or in flight
    Confirmed,  // acknowledged, or reported by an answer
    Failed,     // dropped after "No Acknowledge", lost with the line, or the camera differs
};

// The words for a state: "pending", "failed"...
QString ConfirmationWord(Confirmation c);

}  // namespace orvex
