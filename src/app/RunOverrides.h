#pragma once

#include <QString>
#include <QStringList>

#include "app/ApiOptions.h"
#include "app/Preferences.h"

namespace orvex {

// What the command line changes for this run only: laid over the stored preferences to give
// the ones in force, never written back. The preferences window shows them as such.
struct RunOverrides {
    // A device path or network line in place of the network line and the COM port's device.
    QString line;
    ApiOverrides api;

    bool any() const;
    void applyTo(Preferences& prefs) const;
    // One line per override, the option and what it does this run.
    QStringList describe() const;
};

}  // namespace orvex
