/*
 * Turns the catalogue's rows into two lists of keys and defaults, and uses them to fill the
 * settings table, which it also copies within and compares. Each list is built on its first
 * request and shared by later callers. A new table holds zeros, not these defaults, until
 * InitDefaults runs.
 */
#include "model/ParamTable.h"

#include <algorithm>
#include <cstring>

#include "model/ParameterCatalogue.h"

namespace orvex {

namespace {

// The entries' keys and defaults are their descriptors'.
std::array<SceneEntryInfo, kSceneEntries> sceneEntries() {
    std::array<SceneEntryInfo, kSceneEntries> out{};
    for (int i = 0; i < kSceneEntries; ++i) {
        const ParameterRow& row = ParameterOf(static_cast<Scene>(i));
        out[i] = {row.entry.scene(), row.key, row.preset};
    }
    return out;
}

std::array<CamEntryInfo, kCamEntries> camEntries() {
    std::array<CamEntryInfo, kCamEntries> out{};
    for (int i = 0; i < kCamEntries; ++i) {
        const ParameterRow& row = ParameterOf(static_cast<Cam>(i));
        // The last field is true for rows in block Sub2, so GammaSw counts as detail window 2 and
        // LensType as window 1.
        out[i] = {row.entry.camera(), row.key, row.preset, row.block == Block::Sub2};
    }
    return out;
}

}  // namespace

const std::array<SceneEntryInfo, kSceneEntries>& SceneEntries() {
    static const std::array<SceneEntryInfo, kSceneEntries> entries = sceneEntries();
    return entries;
}

const std::array<CamEntryInfo, kCamEntries>& CamEntries() {
    static const std::array<CamEntryInfo, kCamEntries> entries = camEntries();
    return entries;
}

ParamTable::ParamTable() = default;

// Stored scenes get the same presets as the working set. IDs, titles and storeScene keep what they
// held.
void ParamTable::InitDefaults() {
    chosenCamera = 1;
    for (int cam = 0; cam < kCameras; ++cam) {
        chosenScenes[cam] = 1;
        for (const SceneEntryInfo& info : SceneEntries()) {
            for (int slot = 0; slot < kSlots; ++slot)
                at(info.entry, cam, slot) = info.preset;
        }
        for (const CamEntryInfo& info : CamEntries())
            at(info.entry, cam) = info.preset;
    }
}

void ParamTable::CopyScene(int cam, int dst, int src) {
    // A bad index leaves the table untouched instead of reaching outside the plain array.
    if (cam < 0 || cam >= kCameras || dst < 0 || dst >= kSlots || src < 0 || src >= kSlots)
        return;
    for (int e = 0; e < kSceneEntries; ++e)
        scene_[e][cam][dst] = scene_[e][cam][src];
}

// Writes slot 0 only, so the stored scenes survive; cam must be 0 to 8.
void ParamTable::presetWorkingSet(int cam) {
    for (const SceneEntryInfo& info : SceneEntries())
        work(info.entry, cam) = info.preset;
}

bool ParamTable::operator==(const ParamTable& o) const {
    // Comparing bytes is exact because qint16 arrays have no padding. Unlike SameStoredScenes,
    // this counts the working sets.
    return std::memcmp(scene_, o.scene_, sizeof scene_) == 0 &&
           std::memcmp(camera_, o.camera_, sizeof camera_) == 0 && cameraIds == o.cameraIds &&
           cameraTitles == o.cameraTitles && chosenScenes == o.chosenScenes && chosenCamera == o.chosenCamera &&
           storeScene == o.storeScene;
}

// Stops at the first difference; titles, IDs and the Cam settings are not compared.
bool SameStoredScenes(const ParamTable& a, const ParamTable& b) {
    for (int e = 0; e < kSceneEntries; ++e) {
        for (int cam = 0; cam < kCameras; ++cam) {
            for (int slot = 1; slot <= kScenes; ++slot) {
                if (a.at(Scene(e), cam, slot) != b.at(Scene(e), cam, slot))
                    return false;
            }
        }
    }
    return true;
}

}  // namespace orvex
