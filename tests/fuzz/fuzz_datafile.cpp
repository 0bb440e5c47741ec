// ORVX.DAT as a user may edit it: loading never leaves the table, keeps the scene and camera
// numbers usable, and whatever was loaded saves and loads back to the same file.
#include <cstdlib>

#include "model/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::ParamTable t;
    t.InitDefaults();
    orvex::LoadDataFileText(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                            &t);
    if (t.CamNo < 1 || t.CamNo > 8)
        std::abort();
    for (qint16 scene : t.SceneNo) {
        if (!orvex::IsSceneSlot(scene))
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
