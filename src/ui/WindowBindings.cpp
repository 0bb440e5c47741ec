/*
 * Holds the constant tables that tie each control of the three editing windows to a camera
 * parameter, and hands them out as ranges. A row gives the control's name, its parameter and its
 * kind, then optional details that depend on position. Tooltips and the design-name list both walk
 * these ranges, so a row added here reaches both. The arrays have static storage, so the pointers
 * handed out stay valid for the whole run.
 */
#include "WindowBindings.h"

namespace orvex::ui {

namespace {

// The kind also decides how a control is found and described: kOptions looks for members named
// Name(index), the others for a plain widget. Bars and spins get a range in their tooltip, a check
// box gets on or off.
constexpr ControlKind kBar = ControlKind::Bar;
constexpr ControlKind kOptions = ControlKind::Options;
constexpr ControlKind kCheck = ControlKind::Check;
constexpr ControlKind kSpin = ControlKind::Spin;
constexpr ControlKind kText = ControlKind::Text;

// The camera-mode group comes first: its rule presses buttons that the rows after it set again.
constexpr Binding kMainRows[] = {
    {"CamModeSel", Scene::CamMode, kOptions},
    {"BarcamSel", Scene::BarSw, kOptions},
    {"DtlSel", Scene::DtlSw, kOptions},
    {"ShutterSel", Scene::ShutterMode, kOptions, nullptr, "ShutterFrm"},
    {"GainSel", Scene::GainSw, kOptions, nullptr, "GainSwFrm"},
    {"AgcSel", Scene::AgcSw, kOptions, nullptr, "AgcFrm"},
    {"WhiteBalSel", Scene::WhiteBal, kOptions, nullptr, "WhiteBalFrm"},
    {"WhtPresetSel", Scene::ColorTemp, kOptions, nullptr, "WhiteBalFrm"},
    {"ContrastSel", Scene::Contrast, kOptions},
    {"IrisSel", Scene::IrisMode, kOptions, nullptr, "IrisSwFrm"},
    {"VScroll1", Scene::MasterBlack, kBar, "Label6"},
    {"VScroll2", Scene::MasterGain, kBar, "Label7", "GainValFrm"},
    {"VScroll3", Scene::IrisLevel, kBar, "Label8", "IrisValFrm"},
    {"VScroll4", Scene::RedGain, kBar, "GainRDsp", "PaintFrm"},
    {"VScroll5", Scene::BlueGain, kBar, "GainBDsp", "PaintFrm"},
    {"VScroll6", Scene::RedBlack, kBar, "BlackRDsp", "PaintFrm"},
    {"VScroll7", Scene::BlueBlack, kBar, "BlackBDsp", "PaintFrm"},
    {"GainMaxAdj", Scene::MaxGain, kSpin, "GainMaxDsp", "GainSwFrm"},
    {"GainHighAdj", Scene::HighGain, kSpin, "GainHighDsp", "GainSwFrm"},
    {"AgcLimitAdj", Scene::AgcLimit, kSpin, "AgcLimitDsp", "AgcLimitAdj AgcLimitRem"},
};

// Optional values are positional, so a row that needs a later one must fill those before it:
// PosiVAdj passes nullptr to reach its -1, and GateSizeAdj passes nullptr and 1 to reach
// Shows::NotAnswers. The last two rows refer to the camera ID and the title through EntryRef
// functions instead of a Cam entry.
constexpr Binding kLensRows[] = {
    {"IrisGateSel", Cam::IrisGateMode, kOptions},
    {"PosiHAdj", Cam::IrisGateH, kSpin, "PosiHDsp"},
    // The vertical position counts down the picture: the down arrow increases it.
    {"PosiVAdj", Cam::IrisGateV, kSpin, "PosiVDsp", nullptr, -1},
    // An answer stores the gate size; its display waits for the next refresh.
    {"GateSizeAdj", Cam::IrisGateSize, kSpin, "GateSizeDsp", nullptr, 1, Shows::NotAnswers},
    {"ShtPresetSel", Cam::PresetShutter, kOptions},
    {"ExtTrigSel", Cam::TriggerShutter, kOptions},
    {"VScroll3", Cam::VarShutter, kBar, "LockDsp"},
    {"IdDspSel", Cam::IdMode, kOptions},
    {"TtDspSel", Cam::TitleMode, kOptions},
    {"LensSel", Cam::LensType, kOptions, nullptr, "LensTypeFrm"},
    {"OpenAdjChk", Cam::OpenAdjust, kCheck, nullptr, "DcTypeFrm"},
    {"CloseAdjChk", Cam::CloseAdjust, kCheck, nullptr, "DcTypeFrm"},
    {"SpeedAdj", Cam::LensSpeed, kSpin, "SpeedDsp", "DcTypeFrm"},
    {"VScroll1", Cam::LensOpenLimit, kBar, "OpenLimitDsp", "DcTypeFrm"},
    {"VScroll2", Cam::LensCloseLimit, kBar, "CloseLimitDsp", "DcTypeFrm"},
    // The text boxes keep what the operator typed; their Ok buttons take it.
    {"IdChr", EntryRef::cameraId(), kText, nullptr, "IdSetFrm", 1, Shows::OnRefresh},
    {"TitleChr", EntryRef::title(), kText, nullptr, nullptr, 1, Shows::OnRefresh},
};

// Control names are unique only within a window: VScroll3 is blue shading here, the variable
// shutter in the lens rows and the iris level in the main rows. Look a name up inside its own
// window. The numbers do not follow the row order either, as VScroll5 comes before VScroll4.
constexpr Binding kProcessRows[] = {
    {"GammaCont", Cam::GammaSw, kOptions, nullptr, "Frame1"},
    {"KneeCont", Cam::KneeSw, kOptions},
    {"WhtClipCont", Cam::WhiteClipSw, kOptions},
    {"GSyncCont", Cam::GOnSyncSw, kOptions},
    {"GlInCont", Cam::GlInImpedance, kOptions},
    {"FldCont", Cam::FieldFrameSw, kOptions},
    {"SModeCont", Cam::ShadingMode, kOptions},
    {"VScroll1", Cam::RedShading, kBar, "ShdRvalue"},
    {"VScroll2", Cam::GreenShading, kBar, "ShdGvalue"},
    {"VScroll3", Cam::BlueShading, kBar, "ShdBvalue"},
    {"VScroll5", Cam::ScFine, kBar, "ScFvalue"},
    {"Spin2", Cam::ScCoarse, kSpin, "ScCvalue"},
    {"VScroll4", Cam::HPhase, kBar, "HPvalue"},
};

}  // namespace

// The range is half open: last points one past the final row, so loops stop on reaching it and
// must not read it. Its size follows the array, and adding a row needs no change here.
BindingTable MainWindowBindings() {
    return {"Form1", "main window", std::begin(kMainRows), std::end(kMainRows)};
}

// The window string has to match the name used for the same window in the command tips, here
// Form2, if the two are to be paired by name.
BindingTable LensWindowBindings() {
    return {"Form2", "detail window 1 (SUB1)", std::begin(kLensRows), std::end(kLensRows)};
}

// This window is Form4 although it is detail window 2; Form3 is the name that the command tips
// give to the store dialog.
BindingTable ProcessWindowBindings() {
    return {"Form4", "detail window 2 (SUB2)", std::begin(kProcessRows), std::end(kProcessRows)};
}

}  // namespace orvex::ui
