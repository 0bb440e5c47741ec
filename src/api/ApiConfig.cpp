#include "api/ApiConfig.h"

namespace orvex::api {

namespace {

const QString kNoApi = QStringLiteral("no-api");
const QString kAllInterfaces = QStringLiteral("api-all-interfaces");
const QString kWebSocketPort = QStringLiteral("api-websocket-port");
const QString kOscPort = QStringLiteral("api-osc-port");
const QString kOscAllow = QStringLiteral("api-osc-allow");

bool parsePort(const QString& text, quint16* port) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > 65535)
        return false;
    *port = static_cast<quint16>(n);
    return true;
}

}  // namespace

void AddApiOptions(QCommandLineParser& parser) {
    parser.addOption({kNoApi, QStringLiteral("Run without the control API (WebSocket and OSC).")});
    parser.addOption({kAllInterfaces,
                      QStringLiteral("Let the control API listen on every network interface, not "
                                     "only the loopback (tokens and the OSC allow-list apply).")});
    parser.addOption(
        {kWebSocketPort,
         QStringLiteral("Port of the WebSocket server (default %1).").arg(kDefaultWebSocketPort),
         QStringLiteral("port")});
    parser.addOption({kOscPort,
                      QStringLiteral("Port of the OSC server (default %1).").arg(kDefaultOscPort),
                      QStringLiteral("port")});
    parser.addOption(
        {kOscAllow, QStringLiteral("Accept OSC from this address of another machine (repeatable)."),
         QStringLiteral("address")});
}

bool ApplyApiOptions(const QCommandLineParser& parser, Preferences& prefs, QString* error) {
    Preferences p = prefs;
    if (parser.isSet(kNoApi)) {
        p.apiWebSocketEnabled = false;
        p.apiOscEnabled = false;
    }
    if (parser.isSet(kAllInterfaces))
        p.apiAllInterfaces = true;
    if (parser.isSet(kWebSocketPort) &&
        !parsePort(parser.value(kWebSocketPort), &p.apiWebSocketPort)) {
        if (error)
            *error = QStringLiteral("--%1: not a port: %2")
                         .arg(kWebSocketPort, parser.value(kWebSocketPort));
        return false;
    }
    if (parser.isSet(kOscPort) && !parsePort(parser.value(kOscPort), &p.apiOscPort)) {
        if (error)
            *error = QStringLiteral("--%1: not a port: %2").arg(kOscPort, parser.value(kOscPort));
        return false;
    }
    for (const QString& a : parser.values(kOscAllow)) {
        if (QHostAddress(a).isNull()) {
            if (error)
                *error = QStringLiteral("--%1: not an address: %2").arg(kOscAllow, a);
            return false;
        }
        if (!p.apiOscAllowList.contains(a))
            p.apiOscAllowList << a;
    }
    prefs = p;
    return true;
}

WebSocketOptions WebSocketOptionsFrom(const Preferences& prefs) {
    WebSocketOptions o;
    o.address = prefs.apiAllInterfaces ? QHostAddress(QHostAddress::Any)
                                       : QHostAddress(QHostAddress::LocalHost);
    o.port = prefs.apiWebSocketPort;
    o.loopbackTrusted = prefs.apiLoopbackTrusted;
    return o;
}

OscOptions OscOptionsFrom(const Preferences& prefs) {
    OscOptions o;
    o.address = prefs.apiAllInterfaces ? QHostAddress(QHostAddress::Any)
                                       : QHostAddress(QHostAddress::LocalHost);
    o.port = prefs.apiOscPort;
    o.loopbackTrusted = prefs.apiLoopbackTrusted;
    o.replyPort = prefs.apiOscReplyPort;
    for (const QString& a : prefs.apiOscAllowList) {
        const QHostAddress address(a);
        if (!address.isNull())
            o.allowList << address;
    }
    return o;
}

bool TokensNeeded(const Preferences& prefs) {
    return prefs.apiWebSocketEnabled && (prefs.apiAllInterfaces || !prefs.apiLoopbackTrusted);
}

bool PrepareTokens(const Preferences& prefs, AccessTokens& tokens, QString* error) {
    if (!TokensNeeded(prefs))
        return true;
    return tokens.ensure(error);
}

}  // namespace orvex::api
