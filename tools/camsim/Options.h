#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "CamSim.h"
#include "TallySource.h"

namespace orvex::camsim {

struct Options {
    Config sim;
    QString port;  // serial device to open
    bool pty = false;
    QString link;   // symlink to the pseudo-terminal's slave
    QString state;  // state file
    // --tally-to: the simulator also plays a vision mixer's tally to this host and port.
    QString tallyHost;
    quint16 tallyPort = 0;
    TallyWire tallyWire = TallyWire::Umd5Udp;
    TallyScript tallyScript;
    std::chrono::milliseconds tallyRefresh{1000};
    bool log = false;
    bool strict = false;
    bool help = false;
    bool version = false;
};

// `args` without the program name. Returns nothing and sets `error` on a bad command line.
std::optional<Options> parseOptions(const QStringList& args, QString* error);

QString helpText();

}  // namespace orvex::camsim
