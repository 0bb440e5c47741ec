/*
 * Turns the user's preferences into the option sets of the WebSocket and OSC servers and decides
 * whether access tokens must exist first. Ports are range-checked here, and a value that fails
 * becomes 0. Since 0 also means any free port, a caller has to test the preference with IsPort
 * before it listens with the converted options.
 */
#include "api/ApiConfig.h"

namespace orvex::api {

bool IsPort(int port, bool zeroAllowed) {
    return port >= (zeroAllowed ? 0 : 1) && port <= 65535;
}

QString PortProblem(const char* key, int port, const QString& consequence) {
    return QStringLiteral("The preference %1 (%2) is not a port from 1 to 65535; %3.")
        .arg(QLatin1String(key), port < 0 ? QStringLiteral("not a number") : QString::number(port),
             consequence);
}

namespace {

// The check comes before the cast because quint16 would wrap: 85276 would turn into 19740, a valid
// but unrelated port.
quint16 portOrZero(int port) {
    return IsPort(port, true) ? static_cast<quint16>(port) : 0;
}

}  // namespace

WebSocketOptions WebSocketOptionsFrom(const Preferences& prefs) {
    WebSocketOptions o;
    o.address = prefs.apiAllInterfaces ? QHostAddress(QHostAddress::Any)
                                       : QHostAddress(QHostAddress::LocalHost);
    o.port = portOrZero(prefs.apiWebSocketPort);
    o.loopbackTrusted = prefs.apiLoopbackTrusted;
    return o;
}

OscOptions OscOptionsFrom(const Preferences& prefs) {
    OscOptions o;
    o.address = prefs.apiAllInterfaces ? QHostAddress(QHostAddress::Any)
                                       : QHostAddress(QHostAddress::LocalHost);
    o.port = portOrZero(prefs.apiOscPort);
    o.loopbackTrusted = prefs.apiLoopbackTrusted;
    o.replyPort = portOrZero(prefs.apiOscReplyPort);
    o.bulkOperations = prefs.apiOscBulkOperations;
    for (const QString& a : prefs.apiOscAllowList) {
        const QHostAddress address(a);
        // An entry that does not parse as an IP address gives a null QHostAddress and is left out
        // without a message.
        if (!address.isNull())
            o.allowList << address;
    }
    return o;
}

// OSC settings play no part here.
bool TokensNeeded(const Preferences& prefs) {
    return prefs.apiWebSocketEnabled && (prefs.apiAllInterfaces || !prefs.apiLoopbackTrusted);
}

bool PrepareTokens(const Preferences& prefs, AccessTokens& tokens, QString* error) {
    if (!TokensNeeded(prefs))
        return true;
    return tokens.ensure(error);
}

}  // namespace orvex::api
