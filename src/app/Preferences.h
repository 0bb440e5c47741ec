#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

#include "app/tally/TallyConfig.h"

namespace orvex {

// The panel's own preferences, kept in the user's configuration (QSettings), never in
// ORVX.INI, whose four lines other tools may read. A plain value with its defaults.
struct Preferences {
    // Send every frame on a 40 ms tick, as older cameras expect, instead of as soon as the
    // camera's handshake allows.
    bool paceByTick = false;
    // "tcp://host:port" or "rfc2217://host:port"; when set it takes the place of the COM port.
    QString networkLine;

    // The control API. Both servers listen on the loopback only unless apiAllInterfaces is
    // chosen; off the loopback WebSocket clients need a token and OSC senders must be on the
    // allow-list.
    bool apiWebSocketEnabled = true;
    bool apiOscEnabled = true;
    bool apiAllInterfaces = false;
    // Ports as configured: a value that is no port (85276, a word) is kept, as -1 when it is
    // not a number, so the control API can say so and run without that server rather than
    // quietly take another port. 0 (set by tests, never read from the file) is any free port.
    int apiWebSocketPort = 9460;
    int apiOscPort = 9461;
    // Addresses of the OSC senders accepted from other machines.
    QStringList apiOscAllowList;
    // 0 answers OSC questions to the port they came from; otherwise to this port.
    int apiOscReplyPort = 0;
    // Off: programs on this machine meet the same rules as other machines (shared computers).
    bool apiLoopbackTrusted = true;
    // The bulk operations over OSC, each with a confirming second message; off by default, as
    // an OSC sender's address proves nothing.
    bool apiOscBulkOperations = false;

    // Read the camera's settings into the windows when the line comes up and when a camera is
    // chosen, so the panel shows the camera's own values. Off, the designed start-up sends
    // nothing and those values are unknown until confirmed.
    bool readCameraOnConnect = false;
    // The continuous traffic log in the user's data directory, for unattended shows.
    bool trafficLog = false;
    // The fade time beside the scene buttons, in milliseconds: 0 recalls a scene with the
    // designed jump, 100 to 60000 fades to it.
    int sceneFadeMs = 0;
    // Tally from the vision mixer and the guard of the camera on air.
    TallyConfig tally;

    bool operator==(const Preferences& other) const {
        return paceByTick == other.paceByTick && readCameraOnConnect == other.readCameraOnConnect &&
               networkLine == other.networkLine &&
               apiWebSocketEnabled == other.apiWebSocketEnabled &&
               apiOscEnabled == other.apiOscEnabled && apiAllInterfaces == other.apiAllInterfaces &&
               apiWebSocketPort == other.apiWebSocketPort && apiOscPort == other.apiOscPort &&
               apiOscAllowList == other.apiOscAllowList &&
               apiOscReplyPort == other.apiOscReplyPort &&
               apiLoopbackTrusted == other.apiLoopbackTrusted &&
               apiOscBulkOperations == other.apiOscBulkOperations && trafficLog == other.trafficLog &&
               sceneFadeMs == other.sceneFadeMs && tally == other.tally;
    }
    bool operator!=(const Preferences& other) const { return !(*this == other); }

    // file: an INI file to use instead of the user's configuration (tests point it at a
    // scratch directory); empty means the user's configuration. A missing or unreadable file
    // gives the defaults; one that is no regular file (a FIFO, a device) is not even opened,
    // and *problem says why.
    static Preferences load(const QString& file = QString(), QString* problem = nullptr);
    // Returns false, with the reason in *problem, when the configuration could not be written.
    bool save(const QString& file = QString(), QString* problem = nullptr) const;
};

// A fade time as the scene buttons take it: 0 (the jump), or 100 to 60000 ms.
int SceneFadeMs(int ms);

// The user's configuration file: ~/.config/orvex-control/orvex-control.ini, or under
// $XDG_CONFIG_HOME. The preferences and the window places live there.
QString UserConfigurationFile();

// The configuration in file (empty: the user's), or nothing, with the reason in *problem,
// when the file is not one that may be read and written: only a regular file (links
// followed) or none yet. QSettings reads the file as it is made, and would hang on a FIFO.
std::unique_ptr<QSettings> OpenConfiguration(const QString& file, QString* problem = nullptr);

}  // namespace orvex
