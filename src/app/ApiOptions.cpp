/*
 * Defines the control API's options on a command-line parser, reads them back into an ApiOverrides
 * and lays that over a Preferences. AddApiOptions has to run before the parser parses, since the
 * reading looks the options up by the same names. Values are checked first and a result is handed
 * out only when every one is good, so a bad argument changes neither the overrides nor the
 * preferences.
 */
#include "app/ApiOptions.h"

#include <QHostAddress>

namespace orvex {

namespace {

const QString kNoApi = QStringLiteral("no-api");
const QString kAllInterfaces = QStringLiteral("api-all-interfaces");
const QString kWebSocketPort = QStringLiteral("api-websocket-port");
const QString kOscPort = QStringLiteral("api-osc-port");
const QString kOscAllow = QStringLiteral("api-osc-allow");

// Parsing into an int lets a number too big for a port be seen before the cast: "70000" is refused
// here, where the bare cast would give 4464. 0 is refused too.
std::optional<quint16> parsePort(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > 65535)
        return std::nullopt;
    return static_cast<quint16>(n);
}

}  // namespace

// An option that was not given leaves its preference alone. The two flags work one way: off can
// only switch the servers off, and allInterfaces can only widen the listening.
void ApiOverrides::applyTo(Preferences& p) const {
    if (off) {
        p.apiWebSocketEnabled = false;
        p.apiOscEnabled = false;
    }
    if (allInterfaces)
        p.apiAllInterfaces = true;
    if (webSocketPort)
        p.apiWebSocketPort = *webSocketPort;
    if (oscPort)
        p.apiOscPort = *oscPort;
    for (const QString& a : oscAllow) {
        if (!p.apiOscAllowList.contains(a))
            p.apiOscAllowList << a;
    }
}

void AddApiOptions(QCommandLineParser& parser) {
    // The help quotes the ports of a fresh Preferences, not of the one the overrides are applied
    // to.
    const Preferences defaults;
    parser.addOption({kNoApi, QStringLiteral("Run without the control API (WebSocket and OSC).")});
    parser.addOption({kAllInterfaces,
                      QStringLiteral("Let the control API listen on every network interface, not "
                                     "only the loopback (tokens and the OSC allow-list apply).")});
    parser.addOption({kWebSocketPort,
                      QStringLiteral("Port of the WebSocket server (default %1).")
                          .arg(defaults.apiWebSocketPort),
                      QStringLiteral("port")});
    parser.addOption(
        {kOscPort, QStringLiteral("Port of the OSC server (default %1).").arg(defaults.apiOscPort),
         QStringLiteral("port")});
    parser.addOption(
        {kOscAllow, QStringLiteral("Accept OSC from this address of another machine (repeatable)."),
         QStringLiteral("address")});
}

bool ReadApiOptions(const QCommandLineParser& parser, ApiOverrides* overrides, QString* error) {
    ApiOverrides o;
    o.off = parser.isSet(kNoApi);
    o.allInterfaces = parser.isSet(kAllInterfaces);
    if (parser.isSet(kWebSocketPort)) {
        o.webSocketPort = parsePort(parser.value(kWebSocketPort));
        // Given but unusable is an error; an empty optional in the result means only that the
        // option was absent.
        if (!o.webSocketPort) {
            if (error)
                *error = QStringLiteral("--%1: not a port: %2")
                             .arg(kWebSocketPort, parser.value(kWebSocketPort));
            return false;
        }
    }
    if (parser.isSet(kOscPort)) {
        o.oscPort = parsePort(parser.value(kOscPort));
        if (!o.oscPort) {
            if (error)
                *error =
                    QStringLiteral("--%1: not a port: %2").arg(kOscPort, parser.value(kOscPort));
            return false;
        }
    }
    for (const QString& a : parser.values(kOscAllow)) {
        // Takes literal addresses only: a host name is not looked up and counts as an error.
        if (QHostAddress(a).isNull()) {
            if (error)
                *error = QStringLiteral("--%1: not an address: %2").arg(kOscAllow, a);
            return false;
        }
        o.oscAllow << a;
    }
    if (overrides)
        *overrides = o;
    return true;
}

bool ApplyApiOptions(const QCommandLineParser& parser, Preferences& prefs, QString* error) {
    ApiOverrides o;
    if (!ReadApiOptions(parser, &o, error))
        return false;
    o.applyTo(prefs);
    return true;
}

}  // namespace orvex
