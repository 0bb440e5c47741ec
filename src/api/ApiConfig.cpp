#include "api/ApiConfig.h"

namespace orvex::api {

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
