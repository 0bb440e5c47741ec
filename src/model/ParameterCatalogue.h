#pragma once

// The parameter catalogue: every setting the operator can change, by a stable dotted name, with
// its kind, its values and a line in the operator's words. It is derived from the register map
// (ranges, text lengths, scene or camera) and adds only what the map cannot know: names, member
// names and meanings. Control API, tooltips and the glossary all read it.

#include <QList>
#include <QString>
#include <QStringView>
#include <iterator>

#include "model/RegisterMap.h"

namespace orvex {

enum class ParameterKind : quint8 {
    Number,  // an integer within a range
    Choice,  // one of named members; the member's value is what the table stores (gaps allowed)
    OnOff,   // 0 off, 1 on
    Text,    // up to a number of characters
};

// Where a parameter can be used.
enum class ParameterModes : quint8 {
    All,
    MultiCamera,  // only with the multi-camera unit ("PDM")
};

struct ChoiceMember {
    const char* name;  // stable, lower case: "auto", "3200k"
    qint16 value;
};

// One row of the catalogue.
struct ParameterRow {
    const char* name;  // stable dotted name: "paint.red_gain"
    EntryRef entry;
    ParameterKind kind;
    const ChoiceMember* members;  // Choice only
    quint8 memberCount;
    ParameterModes modes;
    const char* meaning;  // one line in the operator's words
};

// The camera ID's length: the multi-camera unit addresses a camera by three characters.
constexpr int kCameraIdChars = 3;

namespace catalogue {

template <std::size_t N>
constexpr ParameterRow choice(const char* name, EntryRef e, const ChoiceMember (&m)[N],
                              const char* meaning) {
    return {name,   e, ParameterKind::Choice, m, static_cast<quint8>(N), ParameterModes::All,
            meaning};
}
constexpr ParameterRow number(const char* name, EntryRef e, const char* meaning) {
    return {name, e, ParameterKind::Number, nullptr, 0, ParameterModes::All, meaning};
}
constexpr ParameterRow onOff(const char* name, EntryRef e, const char* meaning) {
    return {name, e, ParameterKind::OnOff, nullptr, 0, ParameterModes::All, meaning};
}
constexpr ParameterRow text(const char* name, EntryRef e, ParameterModes modes,
                            const char* meaning) {
    return {name, e, ParameterKind::Text, nullptr, 0, modes, meaning};
}

// Member lists; the names are the words on the buttons, lower case.
inline constexpr ChoiceMember kCameraModes[] = {{"manual", 0}, {"auto", 1}};
inline constexpr ChoiceMember kOutputs[] = {{"cam", 0}, {"bar", 1}};
inline constexpr ChoiceMember kDetailLevels[] = {
    {"off", 0}, {"low", 1}, {"normal", 2}, {"high", 3}};
inline constexpr ChoiceMember kShutterModes[] = {
    {"off", 0}, {"preset", 1}, {"lock", 3}, {"aes", 5}, {"ext", 7}};
inline constexpr ChoiceMember kGainSwitch[] = {{"normal", 0}, {"high", 1}, {"max", 2}};
inline constexpr ChoiceMember kAgcModes[] = {{"off", 0}, {"manual", 1}, {"on", 2}};
inline constexpr ChoiceMember kWhiteBalanceModes[] = {{"preset", 0}, {"memory", 1}, {"auto", 2}};
inline constexpr ChoiceMember kColourTemperatures[] = {{"3200k", 0}, {"5600k", 1}};
inline constexpr ChoiceMember kIrisModes[] = {{"remote", 1}, {"auto", 2}};
inline constexpr ChoiceMember kIrisGateModes[] = {{"off", 0}, {"on", 2}, {"adjust", 3}};
inline constexpr ChoiceMember kPresetShutters[] = {{"1/100", 1},  {"1/250", 2},  {"1/500", 3},
                                                   {"1/1000", 4}, {"1/2000", 5}, {"1/4000", 6},
                                                   {"1/10000", 7}};
inline constexpr ChoiceMember kTriggerModes[] = {
    {"1_trig", 0}, {"2_trig", 1}, {"fix_trig", 2}, {"ext", 3}};
inline constexpr ChoiceMember kDisplayPlaces[] = {{"off", 0}, {"top", 1}, {"bottom", 2}};
inline constexpr ChoiceMember kLensTypes[] = {{"video", 0}, {"dc", 1}};
// Gamma, knee and white clip store 0 for ON.
inline constexpr ChoiceMember kOnFirst[] = {{"on", 0}, {"off", 1}};
inline constexpr ChoiceMember kImpedances[] = {{"75ohm", 0}, {"high", 1}};
inline constexpr ChoiceMember kReadouts[] = {{"fld", 0}, {"frm", 1}};
inline constexpr ChoiceMember kShadingModes[] = {{"lumi", 0}, {"color", 1}};

}  // namespace catalogue

// Every parameter: the table's numeric entries in table order, then the two texts.
inline constexpr ParameterRow kParameterRows[] = {
    catalogue::choice("camera.mode", Scene::CamMode, catalogue::kCameraModes,
                      "Camera mode: MANUAL lets you set white balance, AGC, shutter and paint; "
                      "AUTO leaves them to the camera"),
    catalogue::choice("output.signal", Scene::BarSw, catalogue::kOutputs,
                      "What the camera puts out: its picture (CAM) or colour bars (BAR)"),
    catalogue::choice("detail.level", Scene::DtlSw, catalogue::kDetailLevels,
                      "Detail: how much the camera sharpens the picture's edges"),
    catalogue::choice("shutter.mode", Scene::ShutterMode, catalogue::kShutterModes,
                      "Shutter: off, the preset speed, lock scan, automatic (AES) or external"),
    catalogue::choice("gain.switch", Scene::GainSw, catalogue::kGainSwitch,
                      "Gain switch: normal gain, or the HIGH or MAX gain set beside it"),
    catalogue::choice("agc.mode", Scene::AgcSw, catalogue::kAgcModes,
                      "Automatic gain control: OFF uses the gain switch, MANUAL the master gain, "
                      "ON lets the camera raise the gain up to the AGC limit"),
    catalogue::choice("white_balance.mode", Scene::WhiteBal, catalogue::kWhiteBalanceModes,
                      "White balance: a preset colour temperature, the balance stored by AUTO "
                      "WHITE, or continuous automatic balance"),
    catalogue::choice("white_balance.color_temp", Scene::ColorTemp, catalogue::kColourTemperatures,
                      "Colour temperature of the light, used while white balance is PRESET"),
    catalogue::onOff("contrast.on", Scene::Contrast,
                     "Contrast: the camera's contrast correction on or off"),
    catalogue::choice("iris.mode", Scene::IrisMode, catalogue::kIrisModes,
                      "Iris: REMOTE sets the lens opening from the IRIS bar, AUTO lets the "
                      "camera follow the picture"),
    catalogue::number("master.black", Scene::MasterBlack,
                      "Master black: the black level of all three colours together"),
    catalogue::number("master.gain", Scene::MasterGain,
                      "Master gain: the gain of all three colours, used while AGC is MANUAL"),
    catalogue::number("iris.level", Scene::IrisLevel,
                      "Iris level: the lens opening in REMOTE, a correction of the automatic "
                      "iris in AUTO"),
    catalogue::number("paint.red_gain", Scene::RedGain,
                      "Paint: red gain against green, to warm or cool the picture"),
    catalogue::number("paint.blue_gain", Scene::BlueGain, "Paint: blue gain against green"),
    catalogue::number("paint.red_black", Scene::RedBlack,
                      "Paint: red black level, the tint of the shadows"),
    catalogue::number("paint.blue_black", Scene::BlueBlack, "Paint: blue black level"),
    catalogue::number("gain.max", Scene::MaxGain,
                      "Gain of the MAX position in dB, above the HIGH gain"),
    catalogue::number("gain.high", Scene::HighGain,
                      "Gain of the HIGH position in dB, below the MAX gain"),
    catalogue::number("agc.limit", Scene::AgcLimit,
                      "AGC limit: the highest gain in dB that the AGC may use"),

    catalogue::choice("iris_gate.mode", Cam::IrisGateMode, catalogue::kIrisGateModes,
                      "Iris gate: the part of the picture the automatic iris measures; ADJUST "
                      "shows it while you place it"),
    catalogue::number("iris_gate.horizontal", Cam::IrisGateH, "Iris gate: horizontal position"),
    catalogue::number("iris_gate.vertical", Cam::IrisGateV,
                      "Iris gate: vertical position, counted down the picture (to 6 on NTSC, 8 "
                      "on PAL)"),
    catalogue::number("iris_gate.size", Cam::IrisGateSize,
                      "Iris gate: size, shown one higher (to 2 on NTSC, 3 on PAL)"),
    catalogue::choice("shutter.preset", Cam::PresetShutter, catalogue::kPresetShutters,
                      "Preset shutter speed, used while the shutter is PRESET"),
    catalogue::choice("shutter.trigger", Cam::TriggerShutter, catalogue::kTriggerModes,
                      "External trigger: how the shutter follows a trigger signal"),
    catalogue::number("shutter.lock_scan", Cam::VarShutter,
                      "Lock scan: a shutter locked to a monitor's scan; above 1 a line offset "
                      "(shown as a speed), -1 and below a number of frames; 0 and 1 are skipped"),
    catalogue::choice("id.display", Cam::IdMode, catalogue::kDisplayPlaces,
                      "Where the camera shows its ID in the picture"),
    catalogue::choice("id.title_display", Cam::TitleMode, catalogue::kDisplayPlaces,
                      "Where the camera shows its title in the picture"),
    catalogue::choice("lens.type", Cam::LensType, catalogue::kLensTypes,
                      "Lens type: a VIDEO lens drives its own iris, a DC lens is driven by the "
                      "camera and tuned here"),
    catalogue::onOff("lens.open_adjust", Cam::OpenAdjust,
                     "ADJUST of the open limit: the lens opens fully while you set the limit"),
    catalogue::onOff("lens.close_adjust", Cam::CloseAdjust,
                     "ADJUST of the close limit: the lens closes fully while you set the limit"),
    catalogue::number("lens.iris_speed", Cam::LensSpeed,
                      "Iris speed: how fast a DC lens follows the automatic iris"),
    catalogue::number("lens.open_limit", Cam::LensOpenLimit,
                      "Open limit: how far a DC lens may open"),
    catalogue::number("lens.close_limit", Cam::LensCloseLimit,
                      "Close limit: how far a DC lens may close"),
    catalogue::choice("gamma.mode", Cam::GammaSw, catalogue::kOnFirst,
                      "Gamma correction on or off"),
    catalogue::choice("knee.mode", Cam::KneeSw, catalogue::kOnFirst,
                      "Knee: compression of the highlights on or off"),
    catalogue::choice("white_clip.mode", Cam::WhiteClipSw, catalogue::kOnFirst,
                      "White clip: the limit on the brightest whites on or off"),
    catalogue::onOff("output.g_on_sync", Cam::GOnSyncSw, "Sync on the green output (G ON SYNC)"),
    catalogue::choice("genlock.input_impedance", Cam::GlInImpedance, catalogue::kImpedances,
                      "Genlock input: terminated with 75 ohm, or high impedance to loop through"),
    catalogue::choice("readout.mode", Cam::FieldFrameSw, catalogue::kReadouts,
                      "Read-out of the sensors: by field (FLD) or by frame (FRM)"),
    catalogue::choice("shading.mode", Cam::ShadingMode, catalogue::kShadingModes,
                      "What automatic shading evens out: brightness (LUMI) or colour (COLOR)"),
    catalogue::number("shading.red", Cam::RedShading, "Manual shading correction, red"),
    catalogue::number("shading.green", Cam::GreenShading, "Manual shading correction, green"),
    catalogue::number("shading.blue", Cam::BlueShading, "Manual shading correction, blue"),
    catalogue::number("genlock.sc_fine", Cam::ScFine,
                      "Genlock: subcarrier phase, fine, to match the colour to the studio's"),
    catalogue::number("genlock.sc_coarse", Cam::ScCoarse,
                      "Genlock: subcarrier phase, coarse, in quarter turns"),
    catalogue::number("genlock.h_phase", Cam::HPhase,
                      "Genlock: horizontal phase, to line the picture up with the studio's"),

    catalogue::text("id.title", EntryRef::title(), ParameterModes::All,
                    "Title the camera can insert into its picture, up to 12 characters"),
    catalogue::text("id.camera", EntryRef::cameraId(), ParameterModes::MultiCamera,
                    "ID of the camera on the multi-camera unit, up to 3 characters; every "
                    "command is addressed with it"),
};

namespace catalogue {

constexpr bool coversTheTable() {
    if (std::size(kParameterRows) != std::size_t(kSceneEntries + kCamEntries + 2))
        return false;
    for (std::size_t i = 0; i < std::size(kEntryRows); ++i) {
        if (kParameterRows[i].entry != kEntryRows[i].entry)
            return false;
    }
    return true;
}

// Every member is a value its entry accepts.
constexpr bool membersAccepted() {
    for (const ParameterRow& p : kParameterRows) {
        for (int m = 0; m < p.memberCount; ++m) {
            if (!EntryRowOf(p.entry).accepts(p.members[m].value))
                return false;
        }
    }
    return true;
}

}  // namespace catalogue

static_assert(catalogue::coversTheTable(), "one catalogue row per table entry, in table order");
static_assert(catalogue::membersAccepted(), "choice members must be values their entry accepts");

// The row of an entry; every entry has one.
const ParameterRow& ParameterOf(EntryRef entry);
// The row with this dotted name, or nullptr.
const ParameterRow* FindParameter(QStringView name);

// The accepted range of a Number (as the register map bounds it; gate position V and gate size
// by the wider PAL bounds), 0..1 for OnOff, the members' extremes for a Choice.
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
    return p.modes == ParameterModes::All || multiCamera;
}
// Texts go to the camera byte for byte: printable ASCII only (blank to tilde).
bool IsPrintableAscii(QStringView text);
// Whether a Text may hold text: printable ASCII, at most ParameterMaxLength characters.
bool TextFits(const ParameterRow& p, QStringView text);
// A Choice's member with this name or value, or nullptr.
const ChoiceMember* MemberNamed(const ParameterRow& p, QStringView name);
const ChoiceMember* MemberOf(const ParameterRow& p, int value);

}  // namespace orvex
