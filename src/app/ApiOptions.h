#pragma once

// The control API's command-line options, read by the panel's one command-line parser:
//   --no-api                 neither server for this run
//   --api-all-interfaces     listen on every interface (tokens and the allow-list apply)
//   --api-websocket-port N, --api-osc-port N
//   --api-osc-allow ADDRESS  one more accepted OSC sender (may be repeated)
// They change this run only; the preferences on disk stay as they are.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/Preferences.h"

namespace orvex {

struct ApiOverrides {
    bool off = false;
    bool allInterfaces = false;
    std::optional<quint16> webSocketPort;
    std::optional<quint16> oscPort;
    QStringList oscAllow;

    void applyTo(Preferences& prefs) const;
};

void AddApiOptions(QCommandLineParser& parser);
// Returns false with a reason (a port or an address that is none).
bool ReadApiOptions(const QCommandLineParser& parser, ApiOverrides* overrides,
                    QString* error = nullptr);
// Both at once: prefs stays as it was on failure.
bool ApplyApiOptions(const QCommandLineParser& parser, Preferences& prefs,
                     QString* error = nullptr);

}  // namespace orvex
