#pragma once

// Frames put into words with the register map: what a command frame asks of the camera and
// what an answer frame reports, as the windows would show those settings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "model/Settings.h"

namespace orvex {

struct FrameWords {
    bool parsed = false;     // a frame's layout was found (prefix, STX, LEN, body)
    bool oneWay = false;     // the 1-way unit's 06h in front
    QByteArray cameraField;  // the multi-camera unit's three ID characters, empty otherwise
    QString text;            // "R GAIN = -10", "read 23/04 (...)", "EEPROM store"
    QStringList registers;   // the field names the frame concerns, for filtering
};

// A frame the panel sends, prefix included.
FrameWords DescribeCommand(const QByteArray& frame, TvSystem system);
// A frame the camera sends back: "WHITE BAL = MEMORY, IRIS = AUTO, AGC = OFF".
FrameWords DescribeAnswer(const QByteArray& frame, TvSystem system);

// Whether an answer frame replies to a read request frame: the same camera prefix, the
// request's register in the group its answers come in.
bool AnswersRequest(const QByteArray& answer, const QByteArray& request);

// Every name DescribeCommand and DescribeAnswer can give, in register order.
QStringList AllRegisterNames();

}  // namespace orvex
