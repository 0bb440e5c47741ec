// ORVX.INI as a user may leave it: whatever it holds, the settings come out valid.
#include <cstdlib>

#include "model/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::Settings s = orvex::Settings::Defaults();
    orvex::ReadSettingsText(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                            &s);
    const bool valid = (s.CamSystem == "NTSC" || s.CamSystem == "PAL") &&
                       (s.ComPort == "COM1" || s.ComPort == "COM2" || s.ComPort == "COM3") &&
                       (s.ComSpeed == "2400" || s.ComSpeed == "4800" || s.ComSpeed == "9600") &&
                       (s.CtlMode == "KMW" || s.CtlMode == "SVW" || s.CtlMode == "PDM");
    if (!valid)
        std::abort();
    return 0;
}
