#pragma once

// The register map: the one place that says what every table entry is and where it lives on
// the camera. The block read, the three block writes, the answer decoders, the defaults and the
// data file's range checks are all derived from these two tables.

#include <QtGlobal>
#include <array>
#include <cstddef>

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
    constexpr EntryRef(Kind k, quint8 i) : kind(k), index(i) {}
};

// One numeric entry of the table: its data-file key, its start-up default (for scene entries
// also the factory preset), the values a control or a remote client may set (low..high without
// the holes) and the window it belongs to. What the camera reports and the data file brings is
// bounded by the entry's register fields instead (FieldsHold).
struct EntryRow {
    EntryRef entry;
    const char* key;  // with its "="; nullptr: not kept in the data file
    qint16 preset;
    qint16 low;
    qint16 high;
    quint16 holes;  // bit v set: value v has no member in the entry's button group
    Block block;

    constexpr bool accepts(int v) const {
        return v >= low && v <= high && !(v >= 0 && v < 16 && (holes >> v) & 1);
    }
};

// How a field sits in its register.
enum class Encoding : quint8 {
    Bits,      // bits shift.. of an 8-bit register, written with a keep-mask
    Word,      // bits shift.. of a 16-bit value register, two's complement when isSigned
    LockScan,  // a positive line count as the word, anything else as FFh and its low byte
    Text,      // width characters once set, blank-padded or cut; nothing before it is set
};

// One field of a camera register.
struct FieldRow {
    EntryRef entry;
    quint8 group;
    quint8 address;
    Encoding encoding;
    quint8 shift;
    quint8 width;
    bool isSigned;
    // Limits applied to the value read back, so it stays within the members of its button
    // group whatever the camera reports.
    bool limited;
    qint16 limitLow;
    qint16 limitHigh;
    // The iris level has one register per iris mode: 1 or 2 means the single write and the
    // answer of this register apply only while IrisMode is that value; 0 means always.
    quint8 irisMode;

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
};

namespace map {

constexpr EntryRow entry(EntryRef e, const char* key, int preset, int low, int high, Block b,
                         quint16 holes = 0) {
    return {e,
            key,
            static_cast<qint16>(preset),
            static_cast<qint16>(low),
            static_cast<qint16>(high),
            holes,
            b};
}
constexpr quint16 hole(int v) {
    return static_cast<quint16>(1u << v);
}

constexpr FieldRow field(quint8 g, quint8 a, EntryRef e, Encoding enc, int shift, int width,
                         bool isSigned) {
    return {e,     g, a, enc, static_cast<quint8>(shift), static_cast<quint8>(width), isSigned,
            false, 0, 0, 0};
}
// A bit field of a switch register.
constexpr FieldRow bits(quint8 g, quint8 a, EntryRef e, int shift, int width) {
    return field(g, a, e, Encoding::Bits, shift, width, false);
}
// A value register whose first data byte is the value, the second 00h.
constexpr FieldRow signedByte(quint8 a, EntryRef e) {
    return field(kValueGroup, a, e, Encoding::Word, 8, 8, true);
}
// A signed step in the high nibble of the first data byte.
constexpr FieldRow highNibble(quint8 a, EntryRef e) {
    return field(kValueGroup, a, e, Encoding::Word, 12, 4, true);
}
constexpr FieldRow wordBits(quint8 a, EntryRef e, int shift, int width, bool isSigned) {
    return field(kValueGroup, a, e, Encoding::Word, shift, width, isSigned);
}
constexpr FieldRow lockScan(quint8 a, EntryRef e) {
    return field(kValueGroup, a, e, Encoding::LockScan, 0, 16, true);
}
constexpr FieldRow text(quint8 g, quint8 a, EntryRef e, int chars) {
    return field(g, a, e, Encoding::Text, 0, chars, false);
}

}  // namespace map

// Every numeric entry: the twenty scene entries, then the camera entries, in data-file order.
// Gate position V and gate size take the wider PAL bounds; the television system narrows them.
inline constexpr EntryRow kEntryRows[] = {
    map::entry(Scene::CamMode, "Camera mode=", 0, 0, 1, Block::Main),
    map::entry(Scene::BarSw, "Bar SW=", 0, 0, 1, Block::Main),
    map::entry(Scene::DtlSw, "DTL SW=", 2, 0, 3, Block::Main),
    map::entry(Scene::ShutterMode, "Shutter mode=", 0, 0, 7, Block::Main,
               map::hole(2) | map::hole(4) | map::hole(6)),
    map::entry(Scene::GainSw, "Gain SW=", 0, 0, 2, Block::Main),
    map::entry(Scene::AgcSw, "AGC SW=", 0, 0, 2, Block::Main),
    map::entry(Scene::WhiteBal, "White balance=", 1, 0, 2, Block::Main),
    map::entry(Scene::ColorTemp, "Color temp=", 0, 0, 1, Block::Main),
    map::entry(Scene::Contrast, "Contrast=", 0, 0, 1, Block::Main),
    map::entry(Scene::IrisMode, "Iris mode=", 2, 1, 2, Block::Main),
    map::entry(Scene::MasterBlack, "Master black=", 0, -128, 127, Block::Main),
    map::entry(Scene::MasterGain, "Master gain=", 0, -128, 127, Block::Main),
    map::entry(Scene::IrisLevel, "Iris/Override=", 0, -128, 127, Block::Main),
    map::entry(Scene::RedGain, "Red gain=", 0, -128, 127, Block::Main),
    map::entry(Scene::BlueGain, "Blue gain=", 0, -128, 127, Block::Main),
    map::entry(Scene::RedBlack, "Red black=", 0, -128, 127, Block::Main),
    map::entry(Scene::BlueBlack, "Blue black=", 0, -128, 127, Block::Main),
    // The high gain stays below the max gain; each alone spans what that allows.
    map::entry(Scene::MaxGain, "Max gain=", 18, 2, 18, Block::Main),
    map::entry(Scene::HighGain, "High gain=", 9, 1, 17, Block::Main),
    map::entry(Scene::AgcLimit, "Agc limit=", 18, 6, 18, Block::Main),

    map::entry(Cam::IrisGateMode, "Iris gate mode=", 0, 0, 3, Block::Sub1, map::hole(1)),
    map::entry(Cam::IrisGateH, "Iris gate H=", 5, 0, 11, Block::Sub1),
    map::entry(Cam::IrisGateV, "Iris gate V=", 4, 0, 8, Block::Sub1),
    map::entry(Cam::IrisGateSize, "Iris gate size=", 1, 0, 3, Block::Sub1),
    map::entry(Cam::PresetShutter, "Preset shutter=", 1, 1, 7, Block::Sub1),
    map::entry(Cam::TriggerShutter, "Trigger shutter=", 0, 0, 3, Block::Sub1),
    // 0 and 1 are never left by the bar but are shown and sent sensibly, so a file may hold them.
    map::entry(Cam::VarShutter, "Valiable shutter=", 2, -240, 512, Block::Sub1),
    map::entry(Cam::IdMode, "ID mode=", 0, 0, 2, Block::Sub1),
    map::entry(Cam::TitleMode, "Title mode=", 0, 0, 2, Block::Sub1),
    map::entry(Cam::LensType, "Lens type=", 0, 0, 1, Block::Sub1),
    map::entry(Cam::OpenAdjust, nullptr, 0, 0, 1, Block::Sub1),
    map::entry(Cam::CloseAdjust, nullptr, 0, 0, 1, Block::Sub1),
    map::entry(Cam::LensSpeed, "Lens speed=", 0, -7, 7, Block::Sub1),
    map::entry(Cam::LensOpenLimit, "Lens open limit=", 0, -128, 127, Block::Sub1),
    map::entry(Cam::LensCloseLimit, "Lens close limit=", 0, -128, 127, Block::Sub1),
    map::entry(Cam::GammaSw, "Gamma SW=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::KneeSw, "Knee SW=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::WhiteClipSw, "White clip SW=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::GOnSyncSw, "Gon sync SW=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::GlInImpedance, "GLin impedance=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::FieldFrameSw, "Fild/Frame SW=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::ShadingMode, "Shading comp=", 0, 0, 1, Block::Sub2),
    map::entry(Cam::RedShading, "Red shading comp=", 0, -128, 127, Block::Sub2),
    map::entry(Cam::GreenShading, "Green shading comp=", 0, -128, 127, Block::Sub2),
    map::entry(Cam::BlueShading, "Blue shading comp=", 0, -128, 127, Block::Sub2),
    map::entry(Cam::ScFine, "SC fine=", 0, -128, 127, Block::Sub2),
    map::entry(Cam::ScCoarse, "SC coarce=", 0, 0, 3, Block::Sub2),
    map::entry(Cam::HPhase, "H phase=", 0, -128, 127, Block::Sub2),
};

// Every field of every register, in register order (group, address, then bit): the block read
// and the block writes go through the registers in this order. Shutter mode and iris gate mode
// are read back as reported, also where no button matches: the windows decide how to show them.
inline constexpr FieldRow kFieldRows[] = {
    map::bits(kSwitchBank1, 0x00, Scene::ColorTemp, 0, 1),
    map::bits(kSwitchBank1, 0x01, Scene::GainSw, 5, 2).limitedTo(0, 2),
    map::bits(kSwitchBank1, 0x02, Cam::GammaSw, 1, 1),
    map::bits(kSwitchBank1, 0x02, Cam::KneeSw, 2, 1),
    map::bits(kSwitchBank1, 0x02, Cam::WhiteClipSw, 3, 1),
    map::bits(kSwitchBank1, 0x04, Scene::IrisMode, 0, 2).limitedTo(1, 2),
    map::bits(kSwitchBank1, 0x04, Scene::WhiteBal, 2, 2).limitedTo(0, 2),
    map::bits(kSwitchBank1, 0x04, Scene::AgcSw, 4, 2).limitedTo(0, 2),
    map::bits(kSwitchBank1, 0x05, Scene::ShutterMode, 0, 3),
    map::bits(kSwitchBank1, 0x05, Cam::PresetShutter, 3, 3).limitedTo(1, 7),
    map::bits(kSwitchBank1, 0x05, Cam::TriggerShutter, 6, 2),
    map::bits(kSwitchBank1, 0x07, Scene::DtlSw, 2, 2),
    map::bits(kSwitchBank1, 0x08, Scene::BarSw, 0, 1),
    map::bits(kSwitchBank1, 0x08, Scene::Contrast, 1, 1),
    map::bits(kSwitchBank1, 0x11, Cam::GOnSyncSw, 5, 1),
    map::bits(kSwitchBank1, 0x11, Cam::GlInImpedance, 7, 1),
    map::bits(kSwitchBank2, 0x00, Cam::IdMode, 0, 2).limitedTo(0, 2),
    map::bits(kSwitchBank2, 0x00, Cam::TitleMode, 2, 2).limitedTo(0, 2),
    map::bits(kSwitchBank2, 0x00, Cam::OpenAdjust, 4, 1),
    map::bits(kSwitchBank2, 0x00, Cam::CloseAdjust, 5, 1),
    map::bits(kSwitchBank2, 0x00, Cam::IrisGateMode, 6, 2),
    map::bits(kSwitchBank2, 0x01, Cam::LensType, 0, 1),
    map::bits(kSwitchBank2, 0x01, Cam::ShadingMode, 2, 1),
    map::bits(kSwitchBank2, 0x01, Cam::FieldFrameSw, 4, 1),
    map::bits(kSwitchBank2, 0x01, Cam::IrisGateSize, 5, 2),
    map::bits(kSwitchBank2, 0x01, Scene::CamMode, 7, 1),
    map::bits(kSwitchBank2, 0x04, Cam::IrisGateH, 0, 4),
    map::bits(kSwitchBank2, 0x05, Cam::IrisGateV, 0, 4),
    map::bits(kSwitchBank2, 0x06, Scene::HighGain, 0, 5),
    map::bits(kSwitchBank2, 0x07, Scene::MaxGain, 0, 5),
    map::bits(kSwitchBank2, 0x08, Scene::AgcLimit, 0, 5),
    map::signedByte(0x18, Scene::RedGain),
    map::signedByte(0x1A, Scene::BlueGain),
    map::signedByte(0x21, Scene::RedBlack),
    map::signedByte(0x23, Scene::BlueBlack),
    map::signedByte(0x2A, Scene::MasterGain),
    map::signedByte(0x2B, Scene::MasterBlack),
    map::signedByte(0x2E, Scene::IrisLevel).whileIrisMode(1),
    // The subcarrier phase: fine as a signed byte in bits 13-6, coarse in bits 15-14.
    map::wordBits(0x33, Cam::ScFine, 6, 8, true),
    map::wordBits(0x33, Cam::ScCoarse, 14, 2, false),
    map::signedByte(0x34, Cam::HPhase),
    map::lockScan(0x38, Cam::VarShutter),
    map::signedByte(0x39, Scene::IrisLevel).whileIrisMode(2),
    map::highNibble(0x3A, Cam::LensSpeed),
    map::signedByte(0x3B, Cam::LensCloseLimit),
    map::signedByte(0x3C, Cam::LensOpenLimit),
    map::signedByte(0x8F, Cam::RedShading),
    map::signedByte(0x90, Cam::GreenShading),
    map::signedByte(0x91, Cam::BlueShading),
    map::text(kTextGroup, 0x00, EntryRef::title(), 12),
};

namespace map {

constexpr bool inRegisterOrder() {
    for (std::size_t i = 1; i < std::size(kFieldRows); ++i) {
        const FieldRow& a = kFieldRows[i - 1];
        const FieldRow& b = kFieldRows[i];
        if (a.registerKey() > b.registerKey() ||
            (a.registerKey() == b.registerKey() && a.shift >= b.shift))
            return false;
    }
    return true;
}

constexpr bool entriesInTableOrder() {
    if (std::size(kEntryRows) != std::size_t(kSceneEntries + kCamEntries))
        return false;
    for (int i = 0; i < kSceneEntries; ++i) {
        if (kEntryRows[i].entry != EntryRef(static_cast<Scene>(i)))
            return false;
    }
    for (int i = 0; i < kCamEntries; ++i) {
        if (kEntryRows[kSceneEntries + i].entry != EntryRef(static_cast<Cam>(i)))
            return false;
    }
    return true;
}

}  // namespace map

static_assert(map::inRegisterOrder(), "register map rows must run in register order");
static_assert(map::entriesInTableOrder(), "entry rows must follow the table's entry order");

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

// Whether an entry can hold v in its register: what a camera may report and the panel may keep,
// whether or not a button shows it. An entry without a register holds any 16-bit value.
constexpr bool FieldsHold(EntryRef e, int v) {
    bool registered = false;
    for (const FieldRow& f : kFieldRows) {
        if (f.entry != e)
            continue;
        registered = true;
        if (v >= FieldLowest(f) && v <= FieldHighest(f))
            return true;
    }
    return !registered && v >= -32768 && v <= 32767;
}

// The row of a numeric entry.
constexpr const EntryRow& EntryRowOf(Scene e) {
    return kEntryRows[static_cast<int>(e)];
}
constexpr const EntryRow& EntryRowOf(Cam e) {
    return kEntryRows[kSceneEntries + static_cast<int>(e)];
}
constexpr const EntryRow& EntryRowOf(EntryRef e) {
    return e.kind == EntryRef::SceneEntry ? EntryRowOf(e.scene()) : EntryRowOf(e.camera());
}

// The block an entry belongs to; the texts are detail window 1's.
constexpr Block BlockOf(EntryRef e) {
    return e.isText() ? Block::Sub1 : EntryRowOf(e).block;
}

}  // namespace orvex
