#pragma once

#include <QString>

#include "model/ParamTable.h"

namespace orvex {

// The bit field of width bits starting at bit shift of a register byte.
int GetBits(int v, int shift, int width);

// Raises x to low, then lowers it to high.
void ClampValue(qint16& x, int low, int high);

// A register byte read as two's complement: b - 256 when b > 127.
int SignedByte(int b);

// Both decoders store the camera's answer to a read request in the table: the entries of the
// answer's row go to camera cam (scene entries to its working set, slot 0), each limit applied
// right after its entry; other cameras and the stored scenes are never touched. A data string is
// two hex digits. They return true when a row was applied, so the windows then set that row's
// controls, and false when nothing changed: a group or address without a row, an iris level
// answer for the iris mode not in use (32/2E needs IrisMode 1, 32/39 IrisMode 2), a missing or
// malformed data string that the row needs, or a camera index outside the table.

// Answer groups "22" and "2A": bit-field registers, from data1.
bool ApplySwitchReply(ParamTable& t, int cam, const QString& group, const QString& address,
                      const QString& data1);
// Answer group "32": value registers, from data1 (and data2 for 33 and 38).
bool ApplyValueReply(ParamTable& t, int cam, const QString& group, const QString& address,
                     const QString& data1, const QString& data2);

}  // namespace orvex
