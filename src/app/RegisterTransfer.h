#pragma once

// Where the register map meets the link: the block transfers and the single write of an entry
// become frames.

#include <QString>
#include <optional>

#include "link/Link.h"
#include "model/AnswerDecoding.h"
#include "model/ParamTable.h"
#include "model/RegisterMap.h"
#include "model/RegisterWrites.h"

namespace orvex {

// Queues the frame of one register write.
void QueueRegisterWrite(Link& link, const RegisterWrite& write);

// The block transfers. Each only queues frames and returns at once; the link drains them at the
// camera's pace. A camera index outside the table queues nothing.

// Reads every register the panel knows back from the camera: 32 read requests.
void RequestAllSettings(Link& link);

// Writes the main window's settings of camera cam from its working set: 18 frames.
void SendMainSettings(Link& link, const ParamTable& t, int cam);
// Writes detail window 1's settings of camera cam: 10 frames, the title text last.
void SendSub1Settings(Link& link, const ParamTable& t, int cam);
// Writes detail window 2's settings of camera cam: 8 frames.
void SendSub2Settings(Link& link, const ParamTable& t, int cam);

// Queues the single write of one entry of camera cam as the table holds it; false when the
// entry has nothing to send now (see FieldWrite).
bool QueueFieldWrite(Link& link, const ParamTable& t, int cam, EntryRef entry);

}  // namespace orvex
