#pragma once

// What a parameter is made of on the camera's side: the register groups, the table entry a
// parameter is (EntryRef) and how one of its fields sits in a register (FieldRow). The
// parameter descriptors (ParameterCatalogue.h) give every parameter its fields; the register
// map (RegisterMap.h) lists all fields in register order.

#include <QtGlobal>

#include "model/ParamTable.h"

namespace orvex {

// Register groups of the camera. A register is read back with its group + 3 and answered in
// its group + 2 (20 -> 23 -> 22, 28 -> 2B -> 2A, 30 -> 33 -> 32).
constexpr quint8 kSwitchBank1 = 0x20;  // 8-bit registers of bit fields
constexpr quint8 kSwitchBank2 = 0x28;
constexpr quint8 kValueGroup = 0x30;  // 16-bit value registers: DATA1 high byte, DATA2 low byte
constexpr quint8 kTextGroup = 0x48;   // text registers, never read back

constexpr quint8 ReadGroup(quint8 group) {
    return static_cast<quint8>(group + 3);
}
constexpr quint8 AnswerGroup(quint8 group) {
    return static_cast<quint8>(group + 2);
}

// The window that edits an entry. Its block write sends the entry's fields, and the data file
// keeps the camera entries in that window's section.
enum class Block : quint8 { Main, Sub1, Sub2 };

// A table entry as the map names it: a scene entry, a camera entry, the camera title or the
// camera ID (a text with no register: it goes in front of every frame in the multi-camera mode).
struct EntryRef {
    enum Kind : quint8 { SceneEntry, CameraEntry, TitleText, IdText };
    Kind kind;
    quint8 index;

    constexpr EntryRef(Scene e) : kind(SceneEntry), index(static_cast<quint8>(e)) {}
    constexpr EntryRef(Cam e) : kind(CameraEntry), index(static_cast<quint8>(e)) {}
    static constexpr EntryRef title() { return EntryRef(TitleText, 0); }
    static constexpr EntryRef cameraId() { return EntryRef(IdText, 0); }
    constexpr bool isText() const { return kind == TitleText || kind == IdText; }

    constexpr Scene scene() const { return static_cast<Scene>(index); }
    constexpr Cam camera() const { return static_cast<Cam>(index); }
    constexpr bool operator==(EntryRef o) const { return kind == o.kind && index == o.index; }
    constexpr bool operator!=(EntryRef o) const { return !(*this == o); }

private:
    friend struct FieldRow;
    constexpr EntryRef(Kind k, quint8 i) : kind(k), index(i) {}
};

// How a field sits in its register.
enum class Encoding : quint8 {
    Bits,      // bits shift.. of an 8-bit register, written with a keep-mask
    Word,      // bits shift.. of a 16-bit value register, two's complement when isSigned
    LockScan,  // a positive line count as the word, anything else as FFh and its low byte
    Text,      // width characters once set, blank-padded or cut; nothing before it is set
};

// One field of a camera register and the entry it carries.
struct FieldRow {
    EntryRef entry = EntryRef(EntryRef::SceneEntry, 0);  // set by the parameter's descriptor
    quint8 group = 0;
    quint8 address = 0;
    Encoding encoding = Encoding::Bits;
    quint8 shift = 0;
    quint8 width = 0;
    bool isSigned = false;
    // Limits applied to the value read back, so it stays within the members of its button
    // group whatever the camera reports.
    bool limited = false;
    qint16 limitLow = 0;
    qint16 limitHigh = 0;
    // The iris level has one register per iris mode: 1 or 2 means the single write and the
    // answer of this register apply only while IrisMode is that value; 0 means always.
    quint8 irisMode = 0;

    constexpr quint16 bitMask() const {
        return static_cast<quint16>(((1u << width) - 1u) << shift);
    }
    constexpr quint16 registerKey() const { return static_cast<quint16>(group << 8 | address); }
    constexpr FieldRow limitedTo(int low, int high) const {
        FieldRow f = *this;
        f.limited = true;
        f.limitLow = static_cast<qint16>(low);
        f.limitHigh = static_cast<qint16>(high);
        return f;
    }
    constexpr FieldRow whileIrisMode(int mode) const {
        FieldRow f = *this;
        f.irisMode = static_cast<quint8>(mode);
        return f;
    }
    constexpr FieldRow of(EntryRef e) const {
        FieldRow f = *this;
        f.entry = e;
        return f;
    }
};

// The fields as the descriptors name them.
namespace field {

constexpr FieldRow make(quint8 g, quint8 a, Encoding enc, int shift, int width, bool isSigned) {
    FieldRow f;
    f.group = g;
    f.address = a;
    f.encoding = enc;
    f.shift = static_cast<quint8>(shift);
    f.width = static_cast<quint8>(width);
    f.isSigned = isSigned;
    return f;
}
// A bit field of a switch register.
constexpr FieldRow bits(quint8 g, quint8 a, int shift, int width) {
    return make(g, a, Encoding::Bits, shift, width, false);
}
// A value register whose first data byte is the value, the second 00h.
constexpr FieldRow signedByte(quint8 a) {
    return make(kValueGroup, a, Encoding::Word, 8, 8, true);
}
// A signed step in the high nibble of the first data byte.
constexpr FieldRow highNibble(quint8 a) {
    return make(kValueGroup, a, Encoding::Word, 12, 4, true);
}
constexpr FieldRow wordBits(quint8 a, int shift, int width, bool isSigned) {
    return make(kValueGroup, a, Encoding::Word, shift, width, isSigned);
}
constexpr FieldRow lockScan(quint8 a) {
    return make(kValueGroup, a, Encoding::LockScan, 0, 16, true);
}
constexpr FieldRow text(quint8 g, quint8 a, int chars) {
    return make(g, a, Encoding::Text, 0, chars, false);
}

}  // namespace field

// The values a field can carry, as its answer decodes them: every value of its bits (two's
// complement where signed), a lock scan as a line count 0..32767 or FFh and a low byte.
constexpr int FieldLowest(const FieldRow& f) {
    switch (f.encoding) {
        case Encoding::Word:
            return f.isSigned ? -(1 << (f.width - 1)) : 0;
        case Encoding::LockScan:
            return -256;
        case Encoding::Bits:
        case Encoding::Text:
            break;
    }
    return 0;
}
constexpr int FieldHighest(const FieldRow& f) {
    switch (f.encoding) {
        case Encoding::Bits:
            return (1 << f.width) - 1;
        case Encoding::Word:
            return f.isSigned ? (1 << (f.width - 1)) - 1 : (1 << f.width) - 1;
        case Encoding::LockScan:
            return 32767;
        case Encoding::Text:
            break;
    }
    return 0;
}

}  // namespace orvex
