#pragma once

#include <QString>

namespace orvex {

// The panel's own preferences, kept in the user's configuration (QSettings), never in
// ORVX.INI, whose four lines other tools may read. A plain value with its defaults.
struct Preferences {
    // Send every frame on a 40 ms tick, as older cameras expect, instead of as soon as the
    // camera's handshake allows.
    bool paceByTick = false;
    // "tcp://host:port" or "rfc2217://host:port"; when set it takes the place of the COM port.
    QString networkLine;

    bool operator==(const Preferences& other) const {
        return paceByTick == other.paceByTick && networkLine == other.networkLine;
    }
    bool operator!=(const Preferences& other) const { return !(*this == other); }

    // file: an INI file to use instead of the user's configuration (tests point it at a
    // scratch directory); empty means the user's configuration. A missing or unreadable file
    // gives the defaults.
    static Preferences load(const QString& file = QString());
    // Returns false when the configuration could not be written.
    bool save(const QString& file = QString()) const;
};

}  // namespace orvex
