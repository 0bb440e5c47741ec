#pragma once

#include <QByteArray>
#include <functional>

#include "model/ParamTable.h"
#include "model/RegisterField.h"

namespace orvex {

// The bit field of width bits starting at bit shift of a register byte.
int GetBits(int v, int shift, int width);

// Raises x to low, then lowers it to high.
void ClampValue(qint16& x, int low, int high);

// A register byte read as two's complement: b - 256 when b > 127.
int SignedByte(int b);

struct FieldRow;

// The value of field f in a register's data bytes as an answer (or a write frame) carries
// them: the first byte alone for a switch register, both for a value register.
int DecodeField(const FieldRow& f, const QByteArray& data);

// The camera's answer to a read request: answer group, address and the data bytes.
struct RegisterAnswer {
    quint8 group = 0;
    quint8 address = 0;
    QByteArray data;
};

// Both decoders store the camera's answer to a read request in the table, as the register map
// describes the answered register: the entries of its fields go to camera cam (scene entries to
// its working set, slot 0), each limit applied right after its entry; other cameras and the
// stored scenes are never touched. They return true when the answer was applied, so the windows
// then show that register's entries, and false when nothing changed: a register the map does
// not have, an iris level answer for the iris mode not in use (32/2E needs IrisMode 1, 32/39
// IrisMode 2), fewer data bytes than the register needs, or a camera index outside the table.
// A field whose entry keep() holds is left as it is (a newer value of the panel is still on
// its way to the camera); the others are applied.
using KeepField = std::function<bool(EntryRef entry)>;

// Answer groups 22h and 2Ah: bit-field registers, from the first data byte.
bool ApplySwitchReply(ParamTable& t, int cam, const RegisterAnswer& answer,
                      const KeepField& keep = {});
// Answer group 32h: value registers, from the first data byte, and the second where the
// register's fields reach into it.
bool ApplyValueReply(ParamTable& t, int cam, const RegisterAnswer& answer,
                     const KeepField& keep = {});

}  // namespace orvex
