#pragma once

#include <QByteArray>
#include <QString>

namespace orvex {

// The four settings of ORVX.INI.
struct Settings {
    QString CamSystem;  // "NTSC" or "PAL"
    QString ComPort;    // "COM1".."COM3"
    QString ComSpeed;   // "2400", "4800", "9600"
    QString CtlMode;    // "KMW", "SVW", "PDM"

    // What a panel without a settings file uses.
    static Settings Defaults();
    bool operator==(const Settings& o) const {
        return CamSystem == o.CamSystem && ComPort == o.ComPort && ComSpeed == o.ComSpeed &&
               CtlMode == o.CtlMode;
    }
};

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
