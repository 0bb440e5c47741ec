#pragma once

#include <QCommandLineParser>
#include <QString>

#include "api/AccessTokens.h"
#include "api/OscServer.h"
#include "api/WebSocketServer.h"
#include "app/Preferences.h"

namespace orvex::api {

// The API's command-line options, for the composition root:
//   --no-api                 neither server for this run
//   --api-all-interfaces     listen on every interface (tokens and the allow-list apply)
//   --api-websocket-port N, --api-osc-port N
//   --api-osc-allow ADDRESS  one more accepted OSC sender (may be repeated)
// They change this run only; the preferences on disk stay as they are.
void AddApiOptions(QCommandLineParser& parser);
// Returns false with a reason (a port or an address that is none).
bool ApplyApiOptions(const QCommandLineParser& parser, Preferences& prefs,
                     QString* error = nullptr);

WebSocketOptions WebSocketOptionsFrom(const Preferences& prefs);
OscOptions OscOptionsFrom(const Preferences& prefs);

// Tokens are needed once anything but a trusted loopback can reach the WebSocket server; the
// first time that is so, they are generated. Returns false with a reason when they cannot be
// kept; the WebSocket server must then stay on a trusted loopback.
bool TokensNeeded(const Preferences& prefs);
bool PrepareTokens(const Preferences& prefs, AccessTokens& tokens, QString* error = nullptr);

}  // namespace orvex::api
