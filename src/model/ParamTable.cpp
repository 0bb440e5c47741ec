#include "model/ParamTable.h"

#include <algorithm>
#include <cstring>

namespace orvex {

const std::array<SceneEntryInfo, kSceneEntries>& SceneEntries() {
    static const std::array<SceneEntryInfo, kSceneEntries> entries{{
        {Scene::CamMode, "Camera mode=", 0},
        {Scene::BarSw, "Bar SW=", 0},
        {Scene::DtlSw, "DTL SW=", 2},
        {Scene::ShutterMode, "Shutter mode=", 0},
        {Scene::GainSw, "Gain SW=", 0},
        {Scene::AgcSw, "AGC SW=", 0},
        {Scene::WhiteBal, "White balance=", 1},
        {Scene::ColorTemp, "Color temp=", 0},
        {Scene::Contrast, "Contrast=", 0},
        {Scene::IrisMode, "Iris mode=", 2},
        {Scene::MasterBlack, "Master black=", 0},
        {Scene::MasterGain, "Master gain=", 0},
        {Scene::IrisLevel, "Iris/Override=", 0},
        {Scene::RedGain, "Red gain=", 0},
        {Scene::BlueGain, "Blue gain=", 0},
        {Scene::RedBlack, "Red black=", 0},
        {Scene::BlueBlack, "Blue black=", 0},
        {Scene::MaxGain, "Max gain=", 18},
        {Scene::HighGain, "High gain=", 9},
        {Scene::AgcLimit, "Agc limit=", 18},
    }};
    return entries;
}

const std::array<CamEntryInfo, kCamEntries>& CamEntries() {
    static const std::array<CamEntryInfo, kCamEntries> entries{{
        {Cam::IrisGateMode, "Iris gate mode=", 0, false},
        {Cam::IrisGateH, "Iris gate H=", 5, false},
        {Cam::IrisGateV, "Iris gate V=", 4, false},
        {Cam::IrisGateSize, "Iris gate size=", 1, false},
        {Cam::PresetShutter, "Preset shutter=", 1, false},
        {Cam::TriggerShutter, "Trigger shutter=", 0, false},
        {Cam::VarShutter, "Valiable shutter=", 2, false},
        {Cam::IdMode, "ID mode=", 0, false},
        {Cam::TitleMode, "Title mode=", 0, false},
        {Cam::LensType, "Lens type=", 0, false},
        {Cam::OpenAdjust, nullptr, 0, false},
        {Cam::CloseAdjust, nullptr, 0, false},
        {Cam::LensSpeed, "Lens speed=", 0, false},
        {Cam::LensOpenLimit, "Lens open limit=", 0, false},
        {Cam::LensCloseLimit, "Lens close limit=", 0, false},
        {Cam::GammaSw, "Gamma SW=", 0, true},
        {Cam::KneeSw, "Knee SW=", 0, true},
        {Cam::WhiteClipSw, "White clip SW=", 0, true},
        {Cam::GOnSyncSw, "Gon sync SW=", 0, true},
        {Cam::GlInImpedance, "GLin impedance=", 0, true},
        {Cam::FieldFrameSw, "Fild/Frame SW=", 0, true},
        {Cam::ShadingMode, "Shading comp=", 0, true},
        {Cam::RedShading, "Red shading comp=", 0, true},
        {Cam::GreenShading, "Green shading comp=", 0, true},
        {Cam::BlueShading, "Blue shading comp=", 0, true},
        {Cam::ScFine, "SC fine=", 0, true},
        {Cam::ScCoarse, "SC coarce=", 0, true},
        {Cam::HPhase, "H phase=", 0, true},
    }};
    return entries;
}

ParamTable::ParamTable() = default;

void ParamTable::InitDefaults() {
    CamNo = 1;
    for (int cam = 0; cam < kCameras; ++cam) {
        SceneNo[cam] = 1;
        for (int slot = 0; slot < kSlots; ++slot) {
            at(Scene::DtlSw, cam, slot) = 2;
            at(Scene::WhiteBal, cam, slot) = 1;
            at(Scene::IrisMode, cam, slot) = 2;
            at(Scene::MaxGain, cam, slot) = 18;
            at(Scene::HighGain, cam, slot) = 9;
            at(Scene::AgcLimit, cam, slot) = 18;
        }
    }
    for (int cam = 0; cam < kCameras; ++cam) {
        at(Cam::IrisGateH, cam) = 5;
        at(Cam::IrisGateV, cam) = 4;
        at(Cam::IrisGateSize, cam) = 1;
        at(Cam::PresetShutter, cam) = 1;
        at(Cam::VarShutter, cam) = 2;
    }
}

void ParamTable::CopyScene(int cam, int dst, int src) {
    if (cam < 0 || cam >= kCameras || dst < 0 || dst >= kSlots || src < 0 || src >= kSlots)
        return;
    for (int e = 0; e < kSceneEntries; ++e)
        scene_[e][cam][dst] = scene_[e][cam][src];
}

void ParamTable::PresetWorkingSet(int cam) {
    for (const SceneEntryInfo& info : SceneEntries())
        work(info.entry, cam) = info.preset;
}

bool ParamTable::operator==(const ParamTable& o) const {
    return std::memcmp(scene_, o.scene_, sizeof scene_) == 0 &&
           std::memcmp(camera_, o.camera_, sizeof camera_) == 0 && CamId == o.CamId &&
           CamTitle == o.CamTitle && SceneNo == o.SceneNo && CamNo == o.CamNo &&
           StoreSceneNo == o.StoreSceneNo;
}

}  // namespace orvex
