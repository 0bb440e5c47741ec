#pragma once

#include <QString>
#include <array>
#include <iterator>

namespace orvex {

constexpr int kCameras = 9;  // index 0: the single camera; 1..8: cameras of the multi-camera unit
constexpr int kSlots = 5;    // slot 0: the working set; 1..4: the stored scenes
constexpr int kScenes = 4;

// The twenty settings that make up a scene, in data-file order.
enum class Scene {
    CamMode,
    BarSw,
    DtlSw,
    ShutterMode,
    GainSw,
    AgcSw,
    WhiteBal,
    ColorTemp,
    Contrast,
    IrisMode,
    MasterBlack,
    MasterGain,
    IrisLevel,
    RedGain,
    BlueGain,
    RedBlack,
    BlueBlack,
    MaxGain,
    HighGain,
    AgcLimit,
    Count
};

// Per-camera settings of the two detail windows, in data-file order.
enum class Cam {
    IrisGateMode,
    IrisGateH,
    IrisGateV,
    IrisGateSize,
    PresetShutter,
    TriggerShutter,
    VarShutter,
    IdMode,
    TitleMode,
    LensType,
    OpenAdjust,
    CloseAdjust,
    LensSpeed,
    LensOpenLimit,
    LensCloseLimit,
    GammaSw,
    KneeSw,
    WhiteClipSw,
    GOnSyncSw,
    GlInImpedance,
    FieldFrameSw,
    ShadingMode,
    RedShading,
    GreenShading,
    BlueShading,
    ScFine,
    ScCoarse,
    HPhase,
    Count
};

constexpr int kSceneEntries = static_cast<int>(Scene::Count);
constexpr int kCamEntries = static_cast<int>(Cam::Count);

struct SceneEntryInfo {
    Scene entry;
    const char* key;  // data-file key, with its "="
    qint16 preset;    // start-up default and factory preset
};

struct CamEntryInfo {
    Cam entry;
    const char* key;  // nullptr: not kept in the data file
    qint16 preset;
    bool detail2;  // false: detail window 1, true: detail window 2
};

// The entries in data-file order, with the keys and defaults of their descriptors.
const std::array<SceneEntryInfo, kSceneEntries>& SceneEntries();
const std::array<CamEntryInfo, kCamEntries>& CamEntries();

// The panel's one model of the camera settings, for nine camera positions.
// Values are 16-bit signed; the table checks nothing, the controls keep its invariants.
class ParamTable {
public:
    ParamTable();

    qint16& at(Scene e, int cam, int slot) { return scene_[idx(e)][cam][slot]; }
    qint16 at(Scene e, int cam, int slot) const { return scene_[idx(e)][cam][slot]; }
    qint16& at(Cam e, int cam) { return camera_[idx(e)][cam]; }
    qint16 at(Cam e, int cam) const { return camera_[idx(e)][cam]; }

    // The working set of a camera.
    qint16& work(Scene e, int cam) { return at(e, cam, 0); }
    qint16 work(Scene e, int cam) const { return at(e, cam, 0); }

    // Per camera: the multi-camera unit's address, the title, the scene chosen (1-4).
    std::array<QString, kCameras> cameraIds;
    std::array<QString, kCameras> cameraTitles;
    std::array<qint16, kCameras> chosenScenes{};
    // The camera chosen with the camera buttons (1-8), and the scene last offered for storing.
    qint16 chosenCamera = 0;
    qint16 storeScene = 0;

    void InitDefaults();
    // Copies the twenty scene settings of one camera from slot src to slot dst.
    void CopyScene(int cam, int dst, int src);
    // The factory preset into the working set of one camera.
    void presetWorkingSet(int cam);

    bool operator==(const ParamTable& other) const;
    bool operator!=(const ParamTable& other) const { return !(*this == other); }

private:
    template <typename E>
    static int idx(E e) {
        return static_cast<int>(e);
    }

    qint16 scene_[kSceneEntries][kCameras][kSlots]{};
    qint16 camera_[kCamEntries][kCameras]{};
};

// Whether the stored scenes (slots 1..4 of every camera) of two tables are the same; the
// working sets do not count.
bool SameStoredScenes(const ParamTable& a, const ParamTable& b);

// Whether a slot index can be used on the table: scene numbers from a file are not trusted.
inline bool IsSceneSlot(int slot) {
    return slot >= 1 && slot <= kScenes;
}

}  // namespace orvex
