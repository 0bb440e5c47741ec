#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace orvex {

// The camera's television system: the lock-scan speeds and how far the iris gate reaches.
enum class TvSystem : quint8 { Ntsc, Pal };
// The serial port of the panel's machine.
enum class ComPort : quint8 { Com1 = 1, Com2 = 2, Com3 = 3 };
// The line's speed.
enum class LineSpeed : quint8 { Baud2400, Baud4800, Baud9600 };
// The unit between the panel and the camera: special 1-way ("KMW"), standard 2-way ("SVW") or
// the multi-camera unit ("PDM").
enum class ControlMode : quint8 { OneWay, Standard, MultiCamera };

// The four settings of ORVX.INI.
struct Settings {
    TvSystem system = TvSystem::Ntsc;
    ComPort port = ComPort::Com1;
    LineSpeed speed = LineSpeed::Baud9600;
    ControlMode mode = ControlMode::Standard;

    // What a panel without a settings file uses.
    static Settings defaults() { return Settings(); }
    bool operator==(const Settings& o) const {
        return system == o.system && port == o.port && speed == o.speed && mode == o.mode;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The settings' words as ORVX.INI, the set-up dialog and the status line have them: "NTSC",
// "PAL"; "COM1".."COM3"; "2400", "4800", "9600"; "KMW", "SVW", "PDM".
QString SettingText(TvSystem system);
QString SettingText(ComPort port);
QString SettingText(LineSpeed speed);
QString SettingText(ControlMode mode);
// The setting a word names, exactly as the file writes it, or nothing.
std::optional<TvSystem> TvSystemNamed(const QString& text);
std::optional<ComPort> ComPortNamed(const QString& text);
std::optional<LineSpeed> LineSpeedNamed(const QString& text);
std::optional<ControlMode> ControlModeNamed(const QString& text);
// Bits per second.
int BaudRate(LineSpeed speed);

inline QString SettingsFileName() {
    return QStringLiteral("ORVX.INI");
}

// Applies the keys found in the text; a key that is missing leaves its setting as it was,
// a value that is not accepted takes the setting's default.
void ReadSettingsText(const QByteArray& text, Settings* settings);

// The file's exact contents: four lines ended by CR LF, nothing else.
QByteArray SettingsText(const Settings& settings);

// The status line: the four settings separated by two blanks.
QString ConditionText(const Settings& settings);

}  // namespace orvex
