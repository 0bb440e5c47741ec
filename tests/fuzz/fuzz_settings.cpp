// ORVX.INI as a user may leave it: whatever it holds, the settings come out as ones the file can
// say, and what the panel writes back reads back the same.
#include <cstdlib>

#include "model/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::Settings s = orvex::Settings::defaults();
    orvex::ReadSettingsText(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                            &s);
    if (orvex::SettingText(s.system).isEmpty() || orvex::SettingText(s.port).isEmpty() ||
        orvex::SettingText(s.speed).isEmpty() || orvex::SettingText(s.mode).isEmpty())
        std::abort();
    orvex::Settings back;
    back.system = orvex::TvSystem::Pal;  // unlike the defaults, so every key must be read
    back.port = orvex::ComPort::Com3;
    back.speed = orvex::LineSpeed::Baud2400;
    back.mode = orvex::ControlMode::OneWay;
    orvex::ReadSettingsText(orvex::SettingsText(s), &back);
    if (back != s)
        std::abort();
    return 0;
}
