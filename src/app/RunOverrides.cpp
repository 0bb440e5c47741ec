/*
 * Lays one run's command-line choices over a Preferences value and words them for display. any()
 * rests on describe(), so an override without a line there would count as not given.
 */
#include "app/RunOverrides.h"

namespace orvex {

bool RunOverrides::any() const {
    return !describe().isEmpty();
}

void RunOverrides::applyTo(Preferences& prefs) const {
    // An empty line means none was given, and the stored network line stays.
    if (!line.isEmpty())
        prefs.networkLine = line;
    api.applyTo(prefs);
}

QStringList RunOverrides::describe() const {
    QStringList lines;
    if (!line.isEmpty())
        lines << QStringLiteral("--line %1: the camera's line, in place of the network line and "
                                "the COM port")
                     .arg(line);
    if (api.off)
        lines << QStringLiteral("--no-api: neither server of the control API runs");
    if (api.allInterfaces)
        lines << QStringLiteral("--api-all-interfaces: the control API listens on every network "
                                "interface");
    // Tests whether a port was given, not its value: 0 would be listed too.
    if (api.webSocketPort)
        lines << QStringLiteral("--api-websocket-port %1: the WebSocket server's port")
                     .arg(*api.webSocketPort);
    if (api.oscPort)
        lines << QStringLiteral("--api-osc-port %1: the OSC server's port").arg(*api.oscPort);
    for (const QString& a : api.oscAllow)
        lines << QStringLiteral("--api-osc-allow %1: OSC accepted from this address too").arg(a);
    return lines;
}

}  // namespace orvex
