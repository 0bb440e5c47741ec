#pragma once

#include <QString>
#include <QStringList>

#include "app/ApiOptions.h"

namespace orvex {

// What the panel's command line asks for, read before any window exists so that --help, a
// mistyped option and a missing display all answer on a terminal.
struct CommandLine {
    // -1: go on and start the panel; otherwise end at once with this status.
    int exitStatus = -1;
    // The directory to hold ORVX.INI and ORVX.DAT; empty means the current one.
    QString directory;
    // A device path or network line for this run only, in place of the COM port's device.
    QString line;
    // The control API's options for this run.
    ApiOverrides api;

    // arguments: the whole command line, program name first. Prints help, version or the
    // error and the usage itself. Options of the toolkit (-platform, -style...) pass through.
    static CommandLine parse(const QStringList& arguments);

    // Makes the directory (and its parents) and changes into it; a leading "~/" is the home
    // directory, as a desktop entry has no shell to expand it. False, with the system's reason
    // on standard error, when it cannot (a file in its place, no permission...).
    static bool enterDirectory(const QString& directory);

    // --line takes a device path or a network line (tcp://, rfc2217://); another scheme or a
    // malformed network line is refused with the reason.
    static bool checkLineOption(const QString& text, QString* why);
};

}  // namespace orvex
