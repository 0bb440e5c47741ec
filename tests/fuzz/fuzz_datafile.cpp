// ORVX.DAT as a user may edit it: loading never leaves the table, keeps the scene and camera
// numbers usable, every value within what its register field holds and every text one the
// camera takes, and whatever was loaded saves and loads back to the same file.
#include <cstdlib>

#include "model/DataFile.h"
#include "model/ParameterCatalogue.h"
#include "model/RegisterMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::ParamTable t;
    t.InitDefaults();
    orvex::LoadDataFileText(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                            &t);
    if (t.chosenCamera < 1 || t.chosenCamera > 8)
        std::abort();
    for (qint16 scene : t.chosenScenes) {
        if (!orvex::IsSceneSlot(scene))
            std::abort();
    }
    for (int cam = 0; cam < orvex::kCameras; ++cam) {
        for (const orvex::SceneEntryInfo& e : orvex::SceneEntries()) {
            for (int slot = 0; slot < orvex::kSlots; ++slot) {
                if (!orvex::FieldsHold(e.entry, t.at(e.entry, cam, slot)))
                    std::abort();
            }
        }
        for (const orvex::CamEntryInfo& e : orvex::CamEntries()) {
            if (!orvex::FieldsHold(e.entry, t.at(e.entry, cam)))
                std::abort();
        }
    }
    for (int cam = 0; cam < orvex::kCameras; ++cam) {
        if (!orvex::TextFits(orvex::ParameterOf(orvex::EntryRef::title()), t.cameraTitles[cam]) ||
            !orvex::TextFits(orvex::ParameterOf(orvex::EntryRef::cameraId()), t.cameraIds[cam]))
            std::abort();
    }
    const QByteArray saved = orvex::DataFileText(t);
    orvex::ParamTable back;
    back.InitDefaults();
    orvex::LoadDataFileText(saved, &back);
    if (orvex::DataFileText(back) != saved)
        std::abort();
    return 0;
}
