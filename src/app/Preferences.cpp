/*
 * Loads and saves the preferences as an INI file through QSettings. Both load() and save() get
 * their settings object from OpenConfiguration(), which turns down a path CheckFileTarget()
 * objects to before QSettings touches it. One set of key constants serves both directions, so a
 * value is read under the name it was written with. Ports, the fade time and the allow-list are
 * normalised on reading; save() writes the members as they stand.
 */
#include "app/Preferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "model/FileIo.h"

namespace orvex {

namespace {

// The keys are the format of files already on disk: after a rename, load() would no longer find
// the stored value and would take the default.
const char kPaceByTick[] = "link/paceByTick";
const char kReadCameraOnConnect[] = "link/readCameraOnConnect";
const char kNetworkLine[] = "link/networkLine";
const char kApiWebSocketEnabled[] = "api/webSocketEnabled";
const char kApiOscEnabled[] = "api/oscEnabled";
const char kApiAllInterfaces[] = "api/allInterfaces";
const char kApiWebSocketPort[] = "api/webSocketPort";
const char kApiOscPort[] = "api/oscPort";
const char kApiOscAllowList[] = "api/oscAllowList";
const char kApiOscReplyPort[] = "api/oscReplyPort";
const char kApiLoopbackTrusted[] = "api/loopbackTrusted";
const char kApiOscBulkOperations[] = "api/oscBulkOperations";
const char kTrafficLog[] = "traffic/logEnabled";
const char kSceneFadeMs[] = "scenes/fadeMs";

// A port from the file as it is written there; -1 for what is not a number, and for 0 where
// 0 means nothing.
int port(const QVariant& v, bool zeroAllowed) {
    bool ok = false;
    const int n = v.toInt(&ok);
    // With zeroAllowed false, "9460" gives 9460, while "abc" and "0" give -1. The range is not
    // checked here, so 85276 comes back as it is.
    return !ok || (n == 0 && !zeroAllowed) ? -1 : n;
}

}  // namespace

QString UserConfigurationFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvex-control/orvex-control.ini");
}

int SceneFadeMs(int ms) {
    // Tested before the clamp, which would turn 0 into 100 and so a jump into a fade. 40 becomes
    // 100 and 90000 becomes 60000.
    if (ms <= 0)
        return 0;
    return std::clamp(ms, 100, 60000);
}

std::unique_ptr<QSettings> OpenConfiguration(const QString& file, QString* problem) {
    const QString path = file.isEmpty() ? UserConfigurationFile() : file;
    // QSettings locks the file for its writes with a lock file beside it, and would wait on a
    // FIFO there too.
    QString refused = CheckFileTarget(path);
    if (refused.isEmpty())
        refused = CheckFileTarget(path + QStringLiteral(".lock"));
    // Assigned on success too: the empty text clears a message left from an earlier call.
    if (problem)
        *problem = refused;
    if (!refused.isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Preferences Preferences::load(const QString& file, QString* problem) {
    Preferences prefs;
    const auto settings = OpenConfiguration(file, problem);
    if (!settings)
        return prefs;
    // Each member's own default is the fallback for a missing key, so the defaults stay in the
    // struct alone.
    prefs.paceByTick = settings->value(QLatin1String(kPaceByTick), prefs.paceByTick).toBool();
    prefs.readCameraOnConnect =
        settings->value(QLatin1String(kReadCameraOnConnect), prefs.readCameraOnConnect).toBool();
    prefs.networkLine =
        settings->value(QLatin1String(kNetworkLine), prefs.networkLine).toString().trimmed();
    prefs.apiWebSocketEnabled =
        settings->value(QLatin1String(kApiWebSocketEnabled), prefs.apiWebSocketEnabled).toBool();
    prefs.apiOscEnabled =
        settings->value(QLatin1String(kApiOscEnabled), prefs.apiOscEnabled).toBool();
    prefs.apiAllInterfaces =
        settings->value(QLatin1String(kApiAllInterfaces), prefs.apiAllInterfaces).toBool();
    prefs.apiWebSocketPort =
        port(settings->value(QLatin1String(kApiWebSocketPort), prefs.apiWebSocketPort), false);
    prefs.apiOscPort = port(settings->value(QLatin1String(kApiOscPort), prefs.apiOscPort), false);
    // Zero is let through for this port only, since here it means answering to the port the
    // question came from.
    prefs.apiOscReplyPort =
        port(settings->value(QLatin1String(kApiOscReplyPort), prefs.apiOscReplyPort), true);
    // No fallback is needed, as the list starts empty. An empty value in the file can arrive as
    // one blank entry, which the test drops.
    for (const QString& a : settings->value(QLatin1String(kApiOscAllowList)).toStringList())
        if (!a.trimmed().isEmpty())
            prefs.apiOscAllowList << a.trimmed();
    prefs.apiLoopbackTrusted =
        settings->value(QLatin1String(kApiLoopbackTrusted), prefs.apiLoopbackTrusted).toBool();
    prefs.apiOscBulkOperations =
        settings->value(QLatin1String(kApiOscBulkOperations), prefs.apiOscBulkOperations).toBool();
    prefs.trafficLog = settings->value(QLatin1String(kTrafficLog), prefs.trafficLog).toBool();
    // A value that is no number converts to 0, which gives the jump.
    prefs.sceneFadeMs = SceneFadeMs(settings->value(QLatin1String(kSceneFadeMs), 0).toInt());
    prefs.tally.load(*settings);
    return prefs;
}

bool Preferences::save(const QString& file, QString* problem) const {
    const auto settings = OpenConfiguration(file, problem);
    if (!settings)
        return false;
    settings->setValue(QLatin1String(kPaceByTick), paceByTick);
    settings->setValue(QLatin1String(kReadCameraOnConnect), readCameraOnConnect);
    settings->setValue(QLatin1String(kNetworkLine), networkLine);
    settings->setValue(QLatin1String(kApiWebSocketEnabled), apiWebSocketEnabled);
    settings->setValue(QLatin1String(kApiOscEnabled), apiOscEnabled);
    settings->setValue(QLatin1String(kApiAllInterfaces), apiAllInterfaces);
    settings->setValue(QLatin1String(kApiWebSocketPort), apiWebSocketPort);
    settings->setValue(QLatin1String(kApiOscPort), apiOscPort);
    settings->setValue(QLatin1String(kApiOscAllowList), apiOscAllowList);
    settings->setValue(QLatin1String(kApiOscReplyPort), apiOscReplyPort);
    settings->setValue(QLatin1String(kApiLoopbackTrusted), apiLoopbackTrusted);
    settings->setValue(QLatin1String(kApiOscBulkOperations), apiOscBulkOperations);
    settings->setValue(QLatin1String(kTrafficLog), trafficLog);
    settings->setValue(QLatin1String(kSceneFadeMs), sceneFadeMs);
    tally.save(*settings);
    // setValue() may leave the changes in memory. Writing them out now lets status() report a
    // failure while the caller can still be told; the destructor's write could not.
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    if (problem)
        *problem = settings->fileName() + QStringLiteral(": the file could not be written");
    return false;
}

}  // namespace orvex
