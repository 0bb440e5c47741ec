#pragma once

// What goes to the camera, derived from the register map: the block read, the three block
// writes and the single write of one entry, each as register bytes that the link frames.

#include <QList>
#include <QString>
#include <optional>

#include "model/ParamTable.h"
#include "model/RegisterMap.h"

namespace orvex {

// A register to read back, by its read-request group.
struct RegisterRead {
    quint8 group = 0;
    quint8 address = 0;
    bool operator==(const RegisterRead& o) const {
        return group == o.group && address == o.address;
    }
};

// One write frame's content.
struct RegisterWrite {
    enum Kind : quint8 { Bits, Word, Text };
    Kind kind = Bits;
    quint8 group = 0;
    quint8 address = 0;
    quint8 data1 = 0;  // Bits: the fields' bits in place; Word: the high byte
    quint8 data2 = 0;  // Bits: the keep-mask (1 = bit left as it is); Word: the low byte
    QString text;      // Text only
};

// An entry's value for camera cam: scene entries from the working set.
qint16& EntryValue(ParamTable& t, int cam, EntryRef e);
qint16 EntryValue(const ParamTable& t, int cam, EntryRef e);

// The title as it goes on the line: exactly as many characters as its register holds, padded
// with blanks or cut; a title never set stays empty.
QString LineTitle(const QString& title, int chars);

// Every register that can be read back, each once, in register order.
QList<RegisterRead> BlockReadRequests();

// The frames of one window's block write for camera cam, in register order: the fields of
// one register that belong to the block go in one frame. Both iris-level registers are
// written, whatever the iris mode. A camera index outside the table gives nothing.
QList<RegisterWrite> BlockWrites(Block block, const ParamTable& t, int cam);

// The single write of one entry: its field alone with its own keep-mask, or the whole value
// register it is part of. Nothing for the iris level while the iris mode has no register of its
// own, for an entry without a register, or for a camera index outside the table.
std::optional<RegisterWrite> FieldWrite(EntryRef e, const ParamTable& t, int cam);

}  // namespace orvex
