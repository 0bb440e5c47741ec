#include "app/Preferences.h"

#include <QSettings>
#include <memory>

namespace orvex {

namespace {

const char kPaceByTick[] = "link/paceByTick";
const char kNetworkLine[] = "link/networkLine";

std::unique_ptr<QSettings> open(const QString& file) {
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("orvex-control"),
                                       QStringLiteral("orvex-control"));
}

}  // namespace

Preferences Preferences::load(const QString& file) {
    Preferences prefs;
    const auto settings = open(file);
    prefs.paceByTick = settings->value(QLatin1String(kPaceByTick), prefs.paceByTick).toBool();
    prefs.networkLine =
        settings->value(QLatin1String(kNetworkLine), prefs.networkLine).toString().trimmed();
    return prefs;
}

bool Preferences::save(const QString& file) const {
    const auto settings = open(file);
    settings->setValue(QLatin1String(kPaceByTick), paceByTick);
    settings->setValue(QLatin1String(kNetworkLine), networkLine);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace orvex
