/*
 * Turns a register entry and its raw value into display words by way of two constant tables, one
 * for scene entries and one for camera entries. The entry's kind picks the table and its enum
 * value picks the row, which holds the caption and tells how the value is worded. Caption, value
 * text and the joined setting all rest on that one lookup; a title has no row and gets a fixed
 * caption.
 */
#include "model/FieldNames.h"

#include "model/Display.h"

namespace orvex {

namespace {

// One choice of a button group: the register value and its caption.
struct Member {
    int value;
    const char* word;
};

// How an entry's value is worded.
enum class Form : quint8 { Number, Db, LockScan, Members };

// One table row; the member list is filled for Form::Members and empty for the other forms, which
// make their text from the number.
struct Naming {
    const char* name;
    Form form;
    std::initializer_list<Member> members;
};

// Rows are found by position, so they must stand in the order of the Scene enum; a swapped pair
// would still compile and mislabel both entries.
const Naming& sceneNaming(Scene e) {
    // Static, because the function hands out a reference into the table.
    static const Naming rows[] = {
        {"CAM MODE", Form::Members, {{1, "AUTO"}, {0, "MANUAL"}}},
        {"BAR/CAM", Form::Members, {{1, "BAR"}, {0, "CAM"}}},
        {"DTL", Form::Members, {{3, "HIGH"}, {2, "NORMAL"}, {1, "LOW"}, {0, "OFF"}}},
        {"SHUTTER",
         Form::Members,
         {{7, "EXT"}, {5, "AES"}, {3, "LOCK"}, {1, "PRESET"}, {0, "OFF"}}},
        {"GAIN", Form::Members, {{2, "MAX"}, {1, "HIGH"}, {0, "NORMAL"}}},
        {"AGC", Form::Members, {{2, "ON"}, {1, "MANUAL"}, {0, "OFF"}}},
        {"WHITE BAL", Form::Members, {{2, "AUTO"}, {1, "MEMORY"}, {0, "PRESET"}}},
        {"COLOR TEMP", Form::Members, {{1, "5600K"}, {0, "3200K"}}},
        {"CONTRAST", Form::Members, {{1, "ON"}, {0, "OFF"}}},
        {"IRIS", Form::Members, {{1, "REMOTE"}, {2, "AUTO"}}},
        {"M.BLK", Form::Number, {}},
        {"M.GAIN", Form::Number, {}},
        {"IRIS LEVEL", Form::Number, {}},
        {"R GAIN", Form::Number, {}},
        {"B GAIN", Form::Number, {}},
        {"R BLACK", Form::Number, {}},
        {"B BLACK", Form::Number, {}},
        {"MAX GAIN", Form::Db, {}},
        {"HIGH GAIN", Form::Db, {}},
        {"AGC LIMIT", Form::Db, {}},
    };
    // Catches a missing or extra row, but not rows in the wrong order.
    static_assert(std::size(rows) == kSceneEntries, "one naming per scene entry");
    return rows[static_cast<int>(e)];
}

// The same rule of position holds here for the Cam enum. Polarity differs between rows: 0 is ON
// for GAMMA, KNEE and WHITE CLIP, but OFF for G ON SYNC.
const Naming& cameraNaming(Cam e) {
    static const Naming rows[] = {
        {"IRIS GATE", Form::Members, {{2, "ON"}, {3, "ADJUST"}, {0, "OFF"}}},
        {"GATE POSITION H", Form::Number, {}},
        {"GATE POSITION V", Form::Number, {}},
        {"GATE SIZE", Form::Number, {}},
        {"PRESET SHUTTER",
         Form::Members,
         {{1, "1/100"},
          {2, "1/250"},
          {3, "1/500"},
          {4, "1/1000"},
          {5, "1/2000"},
          {6, "1/4000"},
          {7, "1/10000"}}},
        {"EXT TRIG", Form::Members, {{3, "EXT"}, {2, "FIX TRIG"}, {1, "2 TRIG"}, {0, "1 TRIG"}}},
        {"LOCK SCAN", Form::LockScan, {}},
        {"ID DSP", Form::Members, {{1, "TOP"}, {2, "BOTTOM"}, {0, "OFF"}}},
        {"TITLE DSP", Form::Members, {{1, "TOP"}, {2, "BOTTOM"}, {0, "OFF"}}},
        {"LENS TYPE", Form::Members, {{0, "VIDEO"}, {1, "DC"}}},
        {"OPEN ADJUST", Form::Members, {{1, "ON"}, {0, "OFF"}}},
        {"CLOSE ADJUST", Form::Members, {{1, "ON"}, {0, "OFF"}}},
        {"IRIS SPEED", Form::Number, {}},
        {"OPEN LIMIT", Form::Number, {}},
        {"CLOSE LIMIT", Form::Number, {}},
        {"GAMMA", Form::Members, {{0, "ON"}, {1, "OFF"}}},
        {"KNEE", Form::Members, {{0, "ON"}, {1, "OFF"}}},
        {"WHITE CLIP", Form::Members, {{0, "ON"}, {1, "OFF"}}},
        {"G ON SYNC", Form::Members, {{1, "ON"}, {0, "OFF"}}},
        {"GL IN IMP", Form::Members, {{1, "HIGH"}, {0, "75ohm"}}},
        {"FLD/FRM", Form::Members, {{1, "FRM"}, {0, "FLD"}}},
        {"SHADING MODE", Form::Members, {{1, "COLOR"}, {0, "LUMI"}}},
        {"R SHADING", Form::Number, {}},
        {"G SHADING", Form::Number, {}},
        {"B SHADING", Form::Number, {}},
        {"SC FINE", Form::Number, {}},
        {"SC COARSE", Form::Number, {}},
        {"H PHASE", Form::Number, {}},
    };
    static_assert(std::size(rows) == kCamEntries, "one naming per camera entry");
    return rows[static_cast<int>(e)];
}

// Null means the entry has no row, so callers test the result before using it.
const Naming* namingOf(EntryRef entry) {
    switch (entry.kind) {
        case EntryRef::SceneEntry:
            return &sceneNaming(entry.scene());
        case EntryRef::CameraEntry:
            return &cameraNaming(entry.camera());
        case EntryRef::TitleText:
            break;
    }
    return nullptr;
}

}  // namespace

QString FieldName(EntryRef entry) {
    const Naming* n = namingOf(entry);
    return n ? QLatin1String(n->name) : QStringLiteral("TITLE");
}

QString FieldValueText(EntryRef entry, int value, const QString& camSystem) {
    const Naming* n = namingOf(entry);
    if (!n)
        return QString::number(value);
    switch (n->form) {
        case Form::Number:
            return PlainNumber(value);
        case Form::Db:
            // Trimming drops the blank that stands for a plus sign: " 18dB" becomes "18dB", "-3dB"
            // stays.
            return FormatDb(value).trimmed();
        case Form::LockScan:
            return LockScanText(value, camSystem).trimmed();
        case Form::Members:
            // Searched by value, since the values can have gaps: SHUTTER 5 gives "AES", while 4
            // matches no member and comes out as "4".
            for (const Member& m : n->members) {
                if (m.value == value)
                    return QLatin1String(m.word);
            }
            return PlainNumber(value);
    }
    return PlainNumber(value);
}

QString FieldSetting(EntryRef entry, int value, const QString& camSystem) {
    return FieldName(entry) + QStringLiteral(" = ") + FieldValueText(entry, value, camSystem);
}

}  // namespace orvex
