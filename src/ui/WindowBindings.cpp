#include "WindowBindings.h"

namespace orvex::ui {

namespace {

constexpr ControlKind kBar = ControlKind::Bar;
constexpr ControlKind kOptions = ControlKind::Options;
constexpr ControlKind kCheck = ControlKind::Check;
constexpr ControlKind kSpin = ControlKind::Spin;
constexpr ControlKind kText = ControlKind::Text;
constexpr DisplayForm kPlain = DisplayForm::Plain;
constexpr DisplayForm kDb = DisplayForm::Db;

// The camera-mode group comes first: its rule presses buttons that the rows after it set again.
constexpr Binding kMainRows[] = {
    {"CamModeSel", Scene::CamMode, kOptions},
    {"BarcamSel", Scene::BarSw, kOptions},
    {"DtlSel", Scene::DtlSw, kOptions},
    {"ShutterSel", Scene::ShutterMode, kOptions},
    {"GainSel", Scene::GainSw, kOptions},
    {"AgcSel", Scene::AgcSw, kOptions},
    {"WhiteBalSel", Scene::WhiteBal, kOptions},
    {"WhtPresetSel", Scene::ColorTemp, kOptions},
    {"ContrastSel", Scene::Contrast, kOptions},
    {"IrisSel", Scene::IrisMode, kOptions},
    {"VScroll1", Scene::MasterBlack, kBar, "Label6", kPlain},
    {"VScroll2", Scene::MasterGain, kBar, "Label7", kPlain},
    {"VScroll3", Scene::IrisLevel, kBar, "Label8", kPlain},
    {"VScroll4", Scene::RedGain, kBar, "GainRDsp", kPlain},
    {"VScroll5", Scene::BlueGain, kBar, "GainBDsp", kPlain},
    {"VScroll6", Scene::RedBlack, kBar, "BlackRDsp", kPlain},
    {"VScroll7", Scene::BlueBlack, kBar, "BlackBDsp", kPlain},
    {"GainMaxAdj", Scene::MaxGain, kSpin, "GainMaxDsp", kDb},
    {"GainHighAdj", Scene::HighGain, kSpin, "GainHighDsp", kDb},
    {"AgcLimitAdj", Scene::AgcLimit, kSpin, "AgcLimitDsp", kDb},
};

constexpr Binding kLensRows[] = {
    {"IrisGateSel", Cam::IrisGateMode, kOptions},
    {"PosiHAdj", Cam::IrisGateH, kSpin, "PosiHDsp", kPlain},
    // The vertical position counts down the picture: the down arrow increases it.
    {"PosiVAdj", Cam::IrisGateV, kSpin, "PosiVDsp", kPlain, -1},
    // An answer stores the gate size; its display waits for the next refresh.
    {"GateSizeAdj", Cam::IrisGateSize, kSpin, "GateSizeDsp", DisplayForm::PlusOne, 1,
     Shows::NotAnswers},
    {"ShtPresetSel", Cam::PresetShutter, kOptions},
    {"ExtTrigSel", Cam::TriggerShutter, kOptions},
    {"VScroll3", Cam::VarShutter, kBar, "LockDsp", DisplayForm::LockScan},
    {"IdDspSel", Cam::IdMode, kOptions},
    {"TtDspSel", Cam::TitleMode, kOptions},
    {"LensSel", Cam::LensType, kOptions},
    {"OpenAdjChk", Cam::OpenAdjust, kCheck},
    {"CloseAdjChk", Cam::CloseAdjust, kCheck},
    {"SpeedAdj", Cam::LensSpeed, kSpin, "SpeedDsp", kPlain},
    {"VScroll1", Cam::LensOpenLimit, kBar, "OpenLimitDsp", kPlain},
    {"VScroll2", Cam::LensCloseLimit, kBar, "CloseLimitDsp", kPlain},
    // The text boxes keep what the operator typed; their Ok buttons take it.
    {"IdChr", EntryRef::cameraId(), kText, nullptr, DisplayForm::None, 1, Shows::OnRefresh},
    {"TitleChr", EntryRef::title(), kText, nullptr, DisplayForm::None, 1, Shows::OnRefresh},
};

constexpr Binding kProcessRows[] = {
    {"GammaCont", Cam::GammaSw, kOptions},
    {"KneeCont", Cam::KneeSw, kOptions},
    {"WhtClipCont", Cam::WhiteClipSw, kOptions},
    {"GSyncCont", Cam::GOnSyncSw, kOptions},
    {"GlInCont", Cam::GlInImpedance, kOptions},
    {"FldCont", Cam::FieldFrameSw, kOptions},
    {"SModeCont", Cam::ShadingMode, kOptions},
    {"VScroll1", Cam::RedShading, kBar, "ShdRvalue", kPlain},
    {"VScroll2", Cam::GreenShading, kBar, "ShdGvalue", kPlain},
    {"VScroll3", Cam::BlueShading, kBar, "ShdBvalue", kPlain},
    {"VScroll5", Cam::ScFine, kBar, "ScFvalue", kPlain},
    {"Spin2", Cam::ScCoarse, kSpin, "ScCvalue", kPlain},
    {"VScroll4", Cam::HPhase, kBar, "HPvalue", kPlain},
};

}  // namespace

BindingTable MainWindowBindings() {
    return {"Form1", "main window", std::begin(kMainRows), std::end(kMainRows)};
}

BindingTable LensWindowBindings() {
    return {"Form2", "detail window 1 (SUB1)", std::begin(kLensRows), std::end(kLensRows)};
}

BindingTable ProcessWindowBindings() {
    return {"Form4", "detail window 2 (SUB2)", std::begin(kProcessRows), std::end(kProcessRows)};
}

}  // namespace orvex::ui
