#pragma once

// The parameter descriptors: one constexpr row per parameter says everything the panel knows of
// it — the table entry and its name, the data-file key, the default, the values a control or a
// remote client may set, the window, the stable dotted name, the kind and the members, the
// meaning, the short names people read, how its value is shown and in which unit, what the
// windows show that switches it off, how its limits move, and the register fields that carry
// it to the camera. Everything else is derived from these rows: the register map, the block
// transfers, the data file, the defaults, the windows' ranges and enabled states, the control
// API's catalogue, the tooltips, the traffic log and the glossary. ParameterRules.h says what is
// in force now, ParameterText.h how a value reads.

#include <QStringView>
#include <array>
#include <iterator>

#include "model/RegisterField.h"

namespace orvex {

enum class ParameterKind : quint8 {
    Number,  // an integer within a range
    Choice,  // one of named members; the member's value is what the table stores (gaps allowed)
    OnOff,   // 0 off, 1 on
    Text,    // up to a number of characters
};

struct ChoiceMember {
    const char* name;  // stable, lower case, for programs: "auto", "1_trig"
    qint16 value;
    const char* caption;  // the button's text: "AUTO", "1 TRIG", "75ohm"
};

// How a number reads in its value label.
enum class ValueForm : quint8 {
    Plain,     // "-5"
    PlusOne,   // the value + 1 (the iris gate size)
    Db,        // " 18dB"
    LockScan,  // "1/ 60.4", " 2/30", "300 lines"
};

// What the windows show that switches a parameter off: the conditions a row names must all
// hold for the parameter to be set (by the operator or a remote client).
enum Condition : quint8 {
    kAlways = 0,
    kManualCamera = 1 << 0,  // camera mode MANUAL: AUTO leaves the setting to the camera
    kDcLens = 1 << 1,        // lens type DC: a VIDEO lens drives its own iris
    kAgcOff = 1 << 2,        // the AGC mode in use (ON while the camera mode is AUTO) is OFF,
    kAgcManual = 1 << 3,     // MANUAL
    kAgcOn = 1 << 4,         // or ON
    kMultiCamera = 1 << 5,   // the multi-camera unit ("PDM")
};

// How a number's limits follow other settings.
enum class LimitRule : quint8 {
    Fixed,          // low..high
    GateVertical,   // to 6 on NTSC, 8 on PAL
    GateSize,       // to 2 on NTSC, 3 on PAL
    AboveHighGain,  // from the high gain + 1
    BelowMaxGain,   // to the max gain - 1
};

// One parameter. Build rows with param::number/choice/onOff/text and the chained setters.
struct ParameterRow {
    EntryRef entry = Scene::CamMode;
    const char* entryName = nullptr;  // the table entry's name: "RedGain", "CamTitle"
    const char* key = nullptr;        // data-file key with its "="; nullptr: not kept
    qint16 preset = 0;                // start-up default (scene entries: the factory preset)
    // A Number's range for controls and remote clients (a Text's most characters in high);
    // for a Choice and OnOff the members' extremes.
    qint16 low = 0;
    qint16 high = 0;
    quint16 holes = 0;  // bit v set: a Number skips v (0..15) though it lies in the range
    Block block = Block::Main;
    const char* name = nullptr;  // stable dotted name: "paint.red_gain"
    ParameterKind kind = ParameterKind::Number;
    const ChoiceMember* members = nullptr;  // Choice only
    quint8 memberCount = 0;
    const char* meaning = nullptr;  // one line in the operator's words
    const char* label = nullptr;    // short name in sentences: "R gain"
    const char* caption = nullptr;  // the control's caption, as the traffic log names it
    ValueForm form = ValueForm::Plain;
    const char* unit = "";  // "dB"; empty where the display says it or there is none
    quint8 conditions = kAlways;
    qint16 guardedMember = -1;  // a member with conditions of its own (AES: a DC lens)
    quint8 memberConditions = kAlways;
    LimitRule limits = LimitRule::Fixed;
    std::array<FieldRow, 2> fields{};  // where the camera keeps it, as many as fieldCount
    quint8 fieldCount = 0;

    constexpr ParameterRow named(const char* dotted, const char* shortName,
                                 const char* controlCaption, const char* line) const {
        ParameterRow p = *this;
        p.name = dotted;
        p.label = shortName;
        p.caption = controlCaption;
        p.meaning = line;
        return p;
    }
    constexpr ParameterRow at(FieldRow f) const {
        ParameterRow p = *this;
        p.fields[p.fieldCount++] = f.of(entry);
        return p;
    }
    constexpr ParameterRow when(quint8 c) const {
        ParameterRow p = *this;
        p.conditions = c;
        return p;
    }
    constexpr ParameterRow memberWhen(int value, quint8 c) const {
        ParameterRow p = *this;
        p.guardedMember = static_cast<qint16>(value);
        p.memberConditions = c;
        return p;
    }
    constexpr ParameterRow shown(ValueForm f, const char* u = "") const {
        ParameterRow p = *this;
        p.form = f;
        p.unit = u;
        return p;
    }
    constexpr ParameterRow limitedBy(LimitRule r) const {
        ParameterRow p = *this;
        p.limits = r;
        return p;
    }
    constexpr ParameterRow skipping(int v) const {
        ParameterRow p = *this;
        p.holes = static_cast<quint16>(p.holes | 1u << v);
        return p;
    }
};

// The camera ID's length: the multi-camera unit addresses a camera by three characters.
constexpr int kCameraIdChars = 3;

namespace param {

constexpr ParameterRow base(EntryRef e, const char* entryName, const char* key, int preset, Block b,
                            ParameterKind kind) {
    ParameterRow p;
    p.entry = e;
    p.entryName = entryName;
    p.key = key;
    p.preset = static_cast<qint16>(preset);
    p.block = b;
    p.kind = kind;
    return p;
}
constexpr ParameterRow number(EntryRef e, const char* entryName, const char* key, int preset,
                              int low, int high, Block b) {
    ParameterRow p = base(e, entryName, key, preset, b, ParameterKind::Number);
    p.low = static_cast<qint16>(low);
    p.high = static_cast<qint16>(high);
    return p;
}
template <std::size_t N>
constexpr ParameterRow choice(EntryRef e, const char* entryName, const char* key, int preset,
                              Block b, const ChoiceMember (&m)[N]) {
    ParameterRow p = base(e, entryName, key, preset, b, ParameterKind::Choice);
    p.members = m;
    p.memberCount = static_cast<quint8>(N);
    p.low = p.high = m[0].value;
    for (const ChoiceMember& member : m) {
        p.low = member.value < p.low ? member.value : p.low;
        p.high = member.value > p.high ? member.value : p.high;
    }
    return p;
}
constexpr ParameterRow onOff(EntryRef e, const char* entryName, const char* key, int preset,
                             Block b) {
    ParameterRow p = base(e, entryName, key, preset, b, ParameterKind::OnOff);
    p.high = 1;
    return p;
}
constexpr ParameterRow text(EntryRef e, const char* entryName, const char* key, int chars,
                            Block b) {
    ParameterRow p = base(e, entryName, key, 0, b, ParameterKind::Text);
    p.high = static_cast<qint16>(chars);
    return p;
}

// Member lists: the names for programs, the values, the words on the buttons.
inline constexpr ChoiceMember kCameraModes[] = {{"manual", 0, "MANUAL"}, {"auto", 1, "AUTO"}};
inline constexpr ChoiceMember kOutputs[] = {{"cam", 0, "CAM"}, {"bar", 1, "BAR"}};
inline constexpr ChoiceMember kDetailLevels[] = {
    {"off", 0, "OFF"}, {"low", 1, "LOW"}, {"normal", 2, "NORMAL"}, {"high", 3, "HIGH"}};
inline constexpr ChoiceMember kShutterModes[] = {{"off", 0, "OFF"},
                                                 {"preset", 1, "PRESET"},
                                                 {"lock", 3, "LOCK"},
                                                 {"aes", 5, "AES"},
                                                 {"ext", 7, "EXT"}};
inline constexpr ChoiceMember kGainSwitch[] = {
    {"normal", 0, "NORMAL"}, {"high", 1, "HIGH"}, {"max", 2, "MAX"}};
inline constexpr ChoiceMember kAgcModes[] = {
    {"off", 0, "OFF"}, {"manual", 1, "MANUAL"}, {"on", 2, "ON"}};
inline constexpr ChoiceMember kWhiteBalanceModes[] = {
    {"preset", 0, "PRESET"}, {"memory", 1, "MEMORY"}, {"auto", 2, "AUTO"}};
inline constexpr ChoiceMember kColourTemperatures[] = {{"3200k", 0, "3200K"},
                                                       {"5600k", 1, "5600K"}};
inline constexpr ChoiceMember kIrisModes[] = {{"remote", 1, "REMOTE"}, {"auto", 2, "AUTO"}};
inline constexpr ChoiceMember kIrisGateModes[] = {
    {"off", 0, "OFF"}, {"on", 2, "ON"}, {"adjust", 3, "ADJUST"}};
inline constexpr ChoiceMember kPresetShutters[] = {
    {"1/100", 1, "1/100"},    {"1/250", 2, "1/250"},   {"1/500", 3, "1/500"},
    {"1/1000", 4, "1/1000"},  {"1/2000", 5, "1/2000"}, {"1/4000", 6, "1/4000"},
    {"1/10000", 7, "1/10000"}};
inline constexpr ChoiceMember kTriggerModes[] = {{"1_trig", 0, "1 TRIG"},
                                                 {"2_trig", 1, "2 TRIG"},
                                                 {"fix_trig", 2, "FIX TRIG"},
                                                 {"ext", 3, "EXT"}};
inline constexpr ChoiceMember kDisplayPlaces[] = {
    {"off", 0, "OFF"}, {"top", 1, "TOP"}, {"bottom", 2, "BOTTOM"}};
inline constexpr ChoiceMember kLensTypes[] = {{"video", 0, "VIDEO"}, {"dc", 1, "DC"}};
// Gamma, knee and white clip store 0 for ON.
inline constexpr ChoiceMember kOnFirst[] = {{"on", 0, "ON"}, {"off", 1, "OFF"}};
inline constexpr ChoiceMember kImpedances[] = {{"75ohm", 0, "75ohm"}, {"high", 1, "HIGH"}};
inline constexpr ChoiceMember kReadouts[] = {{"fld", 0, "FLD"}, {"frm", 1, "FRM"}};
inline constexpr ChoiceMember kShadingModes[] = {{"lumi", 0, "LUMI"}, {"color", 1, "COLOR"}};

}  // namespace param

// Every parameter: the twenty scene entries, the camera entries (both in data-file order),
// then the title and the camera ID. Gate position V and gate size take the wider PAL bounds;
// the television system narrows them (LimitRule).
inline constexpr ParameterRow kParameterRows[] = {
    param::choice(Scene::CamMode, "CamMode", "Camera mode=", 0, Block::Main, param::kCameraModes)
        .named("camera.mode", "Camera mode", "CAM MODE",
               "Camera mode: MANUAL lets you set white balance, AGC, shutter and paint; AUTO "
               "leaves them to the camera")
        .at(field::bits(kSwitchBank2, 0x01, 7, 1)),
    param::choice(Scene::BarSw, "BarSw", "Bar SW=", 0, Block::Main, param::kOutputs)
        .named("output.signal", "Bar/Cam", "BAR/CAM",
               "What the camera puts out: its picture (CAM) or colour bars (BAR)")
        .at(field::bits(kSwitchBank1, 0x08, 0, 1)),
    param::choice(Scene::DtlSw, "DtlSw", "DTL SW=", 2, Block::Main, param::kDetailLevels)
        .named("detail.level", "Detail", "DTL",
               "Detail: how much the camera sharpens the picture's edges")
        .at(field::bits(kSwitchBank1, 0x07, 2, 2)),
    param::choice(Scene::ShutterMode, "ShutterMode", "Shutter mode=", 0, Block::Main,
                  param::kShutterModes)
        .named("shutter.mode", "Shutter", "SHUTTER",
               "Shutter: off, the preset speed, lock scan, automatic (AES) or external")
        .at(field::bits(kSwitchBank1, 0x05, 0, 3))
        .when(kManualCamera)
        .memberWhen(5, kDcLens),
    param::choice(Scene::GainSw, "GainSw", "Gain SW=", 0, Block::Main, param::kGainSwitch)
        .named("gain.switch", "Gain switch", "GAIN",
               "Gain switch: normal gain, or the HIGH or MAX gain set beside it")
        .at(field::bits(kSwitchBank1, 0x01, 5, 2).limitedTo(0, 2))
        .when(kAgcOff),
    param::choice(Scene::AgcSw, "AgcSw", "AGC SW=", 0, Block::Main, param::kAgcModes)
        .named("agc.mode", "AGC", "AGC",
               "Automatic gain control: OFF uses the gain switch, MANUAL the master gain, ON "
               "lets the camera raise the gain up to the AGC limit")
        .at(field::bits(kSwitchBank1, 0x04, 4, 2).limitedTo(0, 2))
        .when(kManualCamera),
    param::choice(Scene::WhiteBal, "WhiteBal", "White balance=", 1, Block::Main,
                  param::kWhiteBalanceModes)
        .named("white_balance.mode", "White balance", "WHITE BAL",
               "White balance: a preset colour temperature, the balance stored by AUTO WHITE, "
               "or continuous automatic balance")
        .at(field::bits(kSwitchBank1, 0x04, 2, 2).limitedTo(0, 2))
        .when(kManualCamera),
    param::choice(Scene::ColorTemp, "ColorTemp", "Color temp=", 0, Block::Main,
                  param::kColourTemperatures)
        .named("white_balance.color_temp", "Colour temp", "COLOR TEMP",
               "Colour temperature of the light, used while white balance is PRESET")
        .at(field::bits(kSwitchBank1, 0x00, 0, 1))
        .when(kManualCamera),
    param::onOff(Scene::Contrast, "Contrast", "Contrast=", 0, Block::Main)
        .named("contrast.on", "Contrast", "CONTRAST",
               "Contrast: the camera's contrast correction on or off")
        .at(field::bits(kSwitchBank1, 0x08, 1, 1)),
    param::choice(Scene::IrisMode, "IrisMode", "Iris mode=", 2, Block::Main, param::kIrisModes)
        .named("iris.mode", "Iris mode", "IRIS",
               "Iris: REMOTE sets the lens opening from the IRIS bar, AUTO lets the camera "
               "follow the picture")
        .at(field::bits(kSwitchBank1, 0x04, 0, 2).limitedTo(1, 2))
        .when(kDcLens),
    param::number(Scene::MasterBlack, "MasterBlack", "Master black=", 0, -128, 127, Block::Main)
        .named("master.black", "Master black", "M.BLK",
               "Master black: the black level of all three colours together")
        .at(field::signedByte(0x2B)),
    param::number(Scene::MasterGain, "MasterGain", "Master gain=", 0, -128, 127, Block::Main)
        .named("master.gain", "Master gain", "M.GAIN",
               "Master gain: the gain of all three colours, used while AGC is MANUAL")
        .at(field::signedByte(0x2A))
        .when(kAgcManual),
    param::number(Scene::IrisLevel, "IrisLevel", "Iris/Override=", 0, -128, 127, Block::Main)
        .named("iris.level", "Iris", "IRIS LEVEL",
               "Iris level: the lens opening in REMOTE, a correction of the automatic iris in "
               "AUTO")
        .at(field::signedByte(0x2E).whileIrisMode(1))
        .at(field::signedByte(0x39).whileIrisMode(2))
        .when(kDcLens),
    param::number(Scene::RedGain, "RedGain", "Red gain=", 0, -128, 127, Block::Main)
        .named("paint.red_gain", "R gain", "R GAIN",
               "Paint: red gain against green, to warm or cool the picture")
        .at(field::signedByte(0x18))
        .when(kManualCamera),
    param::number(Scene::BlueGain, "BlueGain", "Blue gain=", 0, -128, 127, Block::Main)
        .named("paint.blue_gain", "B gain", "B GAIN", "Paint: blue gain against green")
        .at(field::signedByte(0x1A))
        .when(kManualCamera),
    param::number(Scene::RedBlack, "RedBlack", "Red black=", 0, -128, 127, Block::Main)
        .named("paint.red_black", "R black", "R BLACK",
               "Paint: red black level, the tint of the shadows")
        .at(field::signedByte(0x21))
        .when(kManualCamera),
    param::number(Scene::BlueBlack, "BlueBlack", "Blue black=", 0, -128, 127, Block::Main)
        .named("paint.blue_black", "B black", "B BLACK", "Paint: blue black level")
        .at(field::signedByte(0x23))
        .when(kManualCamera),
    // The high gain stays below the max gain; each alone spans what that allows.
    param::number(Scene::MaxGain, "MaxGain", "Max gain=", 18, 2, 18, Block::Main)
        .named("gain.max", "Max gain", "MAX GAIN",
               "Gain of the MAX position in dB, above the HIGH gain")
        .at(field::bits(kSwitchBank2, 0x07, 0, 5))
        .shown(ValueForm::Db, "dB")
        .when(kAgcOff)
        .limitedBy(LimitRule::AboveHighGain),
    param::number(Scene::HighGain, "HighGain", "High gain=", 9, 1, 17, Block::Main)
        .named("gain.high", "High gain", "HIGH GAIN",
               "Gain of the HIGH position in dB, below the MAX gain")
        .at(field::bits(kSwitchBank2, 0x06, 0, 5))
        .shown(ValueForm::Db, "dB")
        .when(kAgcOff)
        .limitedBy(LimitRule::BelowMaxGain),
    param::number(Scene::AgcLimit, "AgcLimit", "Agc limit=", 18, 6, 18, Block::Main)
        .named("agc.limit", "AGC limit", "AGC LIMIT",
               "AGC limit: the highest gain in dB that the AGC may use")
        .at(field::bits(kSwitchBank2, 0x08, 0, 5))
        .shown(ValueForm::Db, "dB")
        .when(kManualCamera | kAgcOn),

    param::choice(Cam::IrisGateMode, "IrisGateMode", "Iris gate mode=", 0, Block::Sub1,
                  param::kIrisGateModes)
        .named("iris_gate.mode", "Iris gate", "IRIS GATE",
               "Iris gate: the part of the picture the automatic iris measures; ADJUST shows it "
               "while you place it")
        .at(field::bits(kSwitchBank2, 0x00, 6, 2)),
    param::number(Cam::IrisGateH, "IrisGateH", "Iris gate H=", 5, 0, 11, Block::Sub1)
        .named("iris_gate.horizontal", "Gate H", "GATE POSITION H",
               "Iris gate: horizontal position")
        .at(field::bits(kSwitchBank2, 0x04, 0, 4)),
    param::number(Cam::IrisGateV, "IrisGateV", "Iris gate V=", 4, 0, 8, Block::Sub1)
        .named("iris_gate.vertical", "Gate V", "GATE POSITION V",
               "Iris gate: vertical position, counted down the picture (to 6 on NTSC, 8 on PAL)")
        .at(field::bits(kSwitchBank2, 0x05, 0, 4))
        .limitedBy(LimitRule::GateVertical),
    param::number(Cam::IrisGateSize, "IrisGateSize", "Iris gate size=", 1, 0, 3, Block::Sub1)
        .named("iris_gate.size", "Gate size", "GATE SIZE",
               "Iris gate: size, shown one higher (to 2 on NTSC, 3 on PAL)")
        .at(field::bits(kSwitchBank2, 0x01, 5, 2))
        .shown(ValueForm::PlusOne)
        .limitedBy(LimitRule::GateSize),
    param::choice(Cam::PresetShutter, "PresetShutter", "Preset shutter=", 1, Block::Sub1,
                  param::kPresetShutters)
        .named("shutter.preset", "Preset shutter", "PRESET SHUTTER",
               "Preset shutter speed, used while the shutter is PRESET")
        .at(field::bits(kSwitchBank1, 0x05, 3, 3).limitedTo(1, 7)),
    param::choice(Cam::TriggerShutter, "TriggerShutter", "Trigger shutter=", 0, Block::Sub1,
                  param::kTriggerModes)
        .named("shutter.trigger", "Ext trigger", "EXT TRIG",
               "External trigger: how the shutter follows a trigger signal")
        .at(field::bits(kSwitchBank1, 0x05, 6, 2)),
    // 0 and 1 are no lock-scan settings: the bar steps over them. A file or the camera may
    // still bring them; they are shown and sent sensibly.
    param::number(Cam::VarShutter, "VarShutter", "Valiable shutter=", 2, -240, 512, Block::Sub1)
        .named("shutter.lock_scan", "Lock scan", "LOCK SCAN",
               "Lock scan: a shutter locked to a monitor's scan; above 1 a line offset (shown as "
               "a speed), -1 and below a number of frames; 0 and 1 are skipped")
        .at(field::lockScan(0x38))
        .shown(ValueForm::LockScan)
        .skipping(0)
        .skipping(1),
    param::choice(Cam::IdMode, "IdMode", "ID mode=", 0, Block::Sub1, param::kDisplayPlaces)
        .named("id.display", "ID display", "ID DSP", "Where the camera shows its ID in the picture")
        .at(field::bits(kSwitchBank2, 0x00, 0, 2).limitedTo(0, 2)),
    param::choice(Cam::TitleMode, "TitleMode", "Title mode=", 0, Block::Sub1, param::kDisplayPlaces)
        .named("id.title_display", "Title display", "TITLE DSP",
               "Where the camera shows its title in the picture")
        .at(field::bits(kSwitchBank2, 0x00, 2, 2).limitedTo(0, 2)),
    param::choice(Cam::LensType, "LensType", "Lens type=", 0, Block::Sub1, param::kLensTypes)
        .named("lens.type", "Lens type", "LENS TYPE",
               "Lens type: a VIDEO lens drives its own iris, a DC lens is driven by the camera "
               "and tuned here")
        .at(field::bits(kSwitchBank2, 0x01, 0, 1))
        .when(kManualCamera),
    param::onOff(Cam::OpenAdjust, "OpenAdjust", nullptr, 0, Block::Sub1)
        .named("lens.open_adjust", "Open adjust", "OPEN ADJUST",
               "ADJUST of the open limit: the lens opens fully while you set the limit")
        .at(field::bits(kSwitchBank2, 0x00, 4, 1))
        .when(kManualCamera | kDcLens),
    param::onOff(Cam::CloseAdjust, "CloseAdjust", nullptr, 0, Block::Sub1)
        .named("lens.close_adjust", "Close adjust", "CLOSE ADJUST",
               "ADJUST of the close limit: the lens closes fully while you set the limit")
        .at(field::bits(kSwitchBank2, 0x00, 5, 1))
        .when(kManualCamera | kDcLens),
    param::number(Cam::LensSpeed, "LensSpeed", "Lens speed=", 0, -7, 7, Block::Sub1)
        .named("lens.iris_speed", "Iris speed", "IRIS SPEED",
               "Iris speed: how fast a DC lens follows the automatic iris")
        .at(field::highNibble(0x3A))
        .when(kManualCamera | kDcLens),
    param::number(Cam::LensOpenLimit, "LensOpenLimit", "Lens open limit=", 0, -128, 127,
                  Block::Sub1)
        .named("lens.open_limit", "Open limit", "OPEN LIMIT",
               "Open limit: how far a DC lens may open")
        .at(field::signedByte(0x3C))
        .when(kManualCamera | kDcLens),
    param::number(Cam::LensCloseLimit, "LensCloseLimit", "Lens close limit=", 0, -128, 127,
                  Block::Sub1)
        .named("lens.close_limit", "Close limit", "CLOSE LIMIT",
               "Close limit: how far a DC lens may close")
        .at(field::signedByte(0x3B))
        .when(kManualCamera | kDcLens),
    param::choice(Cam::GammaSw, "GammaSw", "Gamma SW=", 0, Block::Sub2, param::kOnFirst)
        .named("gamma.mode", "Gamma", "GAMMA", "Gamma correction on or off")
        .at(field::bits(kSwitchBank1, 0x02, 1, 1))
        .when(kManualCamera),
    param::choice(Cam::KneeSw, "KneeSw", "Knee SW=", 0, Block::Sub2, param::kOnFirst)
        .named("knee.mode", "Knee", "KNEE", "Knee: compression of the highlights on or off")
        .at(field::bits(kSwitchBank1, 0x02, 2, 1)),
    param::choice(Cam::WhiteClipSw, "WhiteClipSw", "White clip SW=", 0, Block::Sub2,
                  param::kOnFirst)
        .named("white_clip.mode", "White clip", "WHITE CLIP",
               "White clip: the limit on the brightest whites on or off")
        .at(field::bits(kSwitchBank1, 0x02, 3, 1)),
    param::onOff(Cam::GOnSyncSw, "GOnSyncSw", "Gon sync SW=", 0, Block::Sub2)
        .named("output.g_on_sync", "G on sync", "G ON SYNC", "Sync on the green output (G ON SYNC)")
        .at(field::bits(kSwitchBank1, 0x11, 5, 1)),
    param::choice(Cam::GlInImpedance, "GlInImpedance", "GLin impedance=", 0, Block::Sub2,
                  param::kImpedances)
        .named("genlock.input_impedance", "Genlock input", "GL IN IMP",
               "Genlock input: terminated with 75 ohm, or high impedance to loop through")
        .at(field::bits(kSwitchBank1, 0x11, 7, 1)),
    param::choice(Cam::FieldFrameSw, "FieldFrameSw", "Fild/Frame SW=", 0, Block::Sub2,
                  param::kReadouts)
        .named("readout.mode", "Fld/Frm", "FLD/FRM",
               "Read-out of the sensors: by field (FLD) or by frame (FRM)")
        .at(field::bits(kSwitchBank2, 0x01, 4, 1)),
    param::choice(Cam::ShadingMode, "ShadingMode", "Shading comp=", 0, Block::Sub2,
                  param::kShadingModes)
        .named("shading.mode", "Shading mode", "SHADING MODE",
               "What automatic shading evens out: brightness (LUMI) or colour (COLOR)")
        .at(field::bits(kSwitchBank2, 0x01, 2, 1)),
    param::number(Cam::RedShading, "RedShading", "Red shading comp=", 0, -128, 127, Block::Sub2)
        .named("shading.red", "R shading", "R SHADING", "Manual shading correction, red")
        .at(field::signedByte(0x8F)),
    param::number(Cam::GreenShading, "GreenShading", "Green shading comp=", 0, -128, 127,
                  Block::Sub2)
        .named("shading.green", "G shading", "G SHADING", "Manual shading correction, green")
        .at(field::signedByte(0x90)),
    param::number(Cam::BlueShading, "BlueShading", "Blue shading comp=", 0, -128, 127, Block::Sub2)
        .named("shading.blue", "B shading", "B SHADING", "Manual shading correction, blue")
        .at(field::signedByte(0x91)),
    // The subcarrier phase: fine as a signed byte in bits 13-6, coarse in bits 15-14.
    param::number(Cam::ScFine, "ScFine", "SC fine=", 0, -128, 127, Block::Sub2)
        .named("genlock.sc_fine", "SC fine", "SC FINE",
               "Genlock: subcarrier phase, fine, to match the colour to the studio's")
        .at(field::wordBits(0x33, 6, 8, true)),
    param::number(Cam::ScCoarse, "ScCoarse", "SC coarce=", 0, 0, 3, Block::Sub2)
        .named("genlock.sc_coarse", "SC coarse", "SC COARSE",
               "Genlock: subcarrier phase, coarse, in quarter turns")
        .at(field::wordBits(0x33, 14, 2, false)),
    param::number(Cam::HPhase, "HPhase", "H phase=", 0, -128, 127, Block::Sub2)
        .named("genlock.h_phase", "H phase", "H PHASE",
               "Genlock: horizontal phase, to line the picture up with the studio's")
        .at(field::signedByte(0x34)),

    param::text(EntryRef::title(), "CamTitle", "Camera Title=", 12, Block::Sub1)
        .named("id.title", "Title", "TITLE",
               "Title the camera can insert into its picture, up to 12 characters")
        .at(field::text(kTextGroup, 0x00, 12)),
    param::text(EntryRef::cameraId(), "CamId", "Camera ID=", kCameraIdChars, Block::Sub1)
        .named("id.camera", "Camera ID", "CAMERA ID",
               "ID of the camera on the multi-camera unit, up to 3 characters; every command is "
               "addressed with it")
        .when(kMultiCamera),
};

// The row of a parameter; every entry has one.
constexpr const ParameterRow& ParameterOf(EntryRef e) {
    switch (e.kind) {
        case EntryRef::SceneEntry:
            return kParameterRows[e.index];
        case EntryRef::CameraEntry:
            return kParameterRows[kSceneEntries + e.index];
        case EntryRef::TitleText:
            return kParameterRows[kSceneEntries + kCamEntries];
        case EntryRef::IdText:
            break;
    }
    return kParameterRows[kSceneEntries + kCamEntries + 1];
}

// The table's numeric entries' rows, without the two texts.
struct ParameterRange {
    const ParameterRow* first;
    const ParameterRow* last;
    constexpr const ParameterRow* begin() const { return first; }
    constexpr const ParameterRow* end() const { return last; }
};
constexpr ParameterRange NumericParameters() {
    return {std::begin(kParameterRows), std::begin(kParameterRows) + kSceneEntries + kCamEntries};
}

namespace param {

constexpr bool inTableOrder() {
    if (std::size(kParameterRows) != std::size_t(kSceneEntries + kCamEntries + 2))
        return false;
    for (int i = 0; i < kSceneEntries; ++i) {
        if (kParameterRows[i].entry != EntryRef(static_cast<Scene>(i)))
            return false;
    }
    for (int i = 0; i < kCamEntries; ++i) {
        if (kParameterRows[kSceneEntries + i].entry != EntryRef(static_cast<Cam>(i)))
            return false;
    }
    return kParameterRows[kSceneEntries + kCamEntries].entry == EntryRef::title() &&
           kParameterRows[kSceneEntries + kCamEntries + 1].entry == EntryRef::cameraId();
}

// Every row is whole, and every value a control may set fits the parameter's fields.
constexpr bool complete() {
    for (const ParameterRow& p : kParameterRows) {
        if (!p.entryName || !p.name || !p.label || !p.caption || !p.meaning)
            return false;
        if (p.kind != ParameterKind::Text && p.fieldCount == 0)
            return false;
        for (int i = 0; i < p.fieldCount; ++i) {
            const FieldRow& f = p.fields[i];
            if (p.kind != ParameterKind::Text &&
                (p.low < FieldLowest(f) || p.high > FieldHighest(f)))
                return false;
        }
    }
    return true;
}

}  // namespace param

static_assert(param::inTableOrder(), "one descriptor per table entry, in table order");
static_assert(param::complete(), "descriptors name everything and fit their fields");

// The row with this dotted name, or nullptr.
const ParameterRow* FindParameter(QStringView name);

// Whether a control or a remote client may set v: a Number within its range and not a value it
// skips, a Choice's member, 0 or 1 for OnOff. Whether it is switched off now is ParameterRules'.
bool ParameterAccepts(const ParameterRow& p, int v);
// The accepted range of a Number (gate position V and gate size by the wider PAL bounds; the
// limits in force now are LimitsNow's), 0..1 for OnOff, the members' extremes for a Choice.
int ParameterMinimum(const ParameterRow& p);
int ParameterMaximum(const ParameterRow& p);
// A Text's length in characters; 0 for the others.
int ParameterMaxLength(const ParameterRow& p);
// Scene parameters live in the scenes' working copy; the others per camera.
inline bool IsSceneParameter(const ParameterRow& p) {
    return p.entry.kind == EntryRef::SceneEntry;
}
// Whether the parameter applies with or without the multi-camera unit.
inline bool AppliesInMode(const ParameterRow& p, bool multiCamera) {
    return !(p.conditions & kMultiCamera) || multiCamera;
}
// Texts go to the camera byte for byte: printable ASCII only (blank to tilde).
bool IsPrintableAscii(QStringView text);
// Whether a Text may hold text: printable ASCII, at most ParameterMaxLength characters.
bool TextFits(const ParameterRow& p, QStringView text);
// A Choice's member with this name or value, or nullptr.
const ChoiceMember* MemberNamed(const ParameterRow& p, QStringView name);
const ChoiceMember* MemberOf(const ParameterRow& p, int value);

}  // namespace orvex
