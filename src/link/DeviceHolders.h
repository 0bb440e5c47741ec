#pragma once

#include <QString>
#include <QStringList>

namespace orvex {

// The path a device is known by whatever link led to it: two names for one device lock one
// lock file. The path itself when it does not exist (the open reports that).
QString CanonicalDevicePath(const QString& path);

// Other programs that have the device open, as far as the system shows them (every program to
// root, one's own to anyone else), as "orvex-camsim (process 4711)". The program that made a
// pseudo-terminal and holds its other end is the line's far end, not another holder.
QStringList OtherHolders(const QString& devicePath);

// The program holding the lock file the serial port layer keeps for the device, when its
// open was refused for that lock: "orvex-control (process 4711)"; empty when none is known.
QString LockHolder(const QString& devicePath);

}  // namespace orvex
