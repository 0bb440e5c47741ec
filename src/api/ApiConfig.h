#pragma once

#include <QCommandLineParser>
#include <QString>

#include "api/AccessTokens.h"
#include "api/OscServer.h"
#include "api/WebSocketServer.h"
#include "app/ApiOptions.h"
#include "app/Preferences.h"

namespace orvex::api {

// The command-line options live with the panel's command line; the servers' options follow.
using orvex::AddApiOptions;
using orvex::ApplyApiOptions;

// A port the servers can take: 1 to 65535, and 0 (any free port) where zeroAllowed.
bool IsPort(int port, bool zeroAllowed);
// "The preference api/webSocketPort (85276) is not a port from 1 to 65535; " + what happens.
QString PortProblem(const char* key, int port, const QString& consequence);

// An unusable port in the preferences is never quietly replaced: these give 0 for it, and the
// host says so and runs without that server.
WebSocketOptions WebSocketOptionsFrom(const Preferences& prefs);
OscOptions OscOptionsFrom(const Preferences& prefs);

// Tokens are needed once anything but a trusted loopback can reach the WebSocket server; the
// first time that is so, they are generated. Returns false with a reason when they cannot be
// kept; the WebSocket server must then stay on a trusted loopback.
bool TokensNeeded(const Preferences& prefs);
bool PrepareTokens(const Preferences& prefs, AccessTokens& tokens, QString* error = nullptr);

}  // namespace orvex::api
