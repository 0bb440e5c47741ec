/*
 * Reads the program's arguments into a CommandLine and prepares the directory the panel works in.
 * parse first takes out the toolkit's options, lets the Qt parser judge the rest, then answers
 * help and version and checks the values; the first stage that ends the run prints its text and
 * sets exitStatus to 0 or 2. A status still at -1 means the caller goes on. enterDirectory is a
 * separate step for the caller, because it creates directories and changes the current directory
 * of the whole process.
 */
#include "program/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "app/Version.h"
#include "link/NetworkLine.h"

namespace orvex {

namespace {

// Converted with fromLatin1 for the help text, so characters outside Latin-1 would come out wrong.
const char kDescription[] =
    "Control panel for the Orvex three-CCD colour camera over RS-232.\n"
    "\n"
    "The panel reads ORVX.INI and reads and writes ORVX.DAT in the working directory.\n"
    "The ports COM1, COM2 and COM3 are /dev/ttyS0, /dev/ttyS1 and /dev/ttyS2 on Linux;\n"
    "to use another device, set ORVX_COM1, ORVX_COM2 or ORVX_COM3 to its path\n"
    "(a USB serial adapter, a pseudo-terminal). Serial devices need the dialout group.\n"
    "\n"
    "A camera behind a serial device server or ser2net is reached as tcp://host:port (raw\n"
    "bytes) or rfc2217://host:port (the panel sets speed, format and DTR at the far end),\n"
    "given to --line, to ORVX_COM1..3, or as the network line in File > Preferences.\n"
    "\n"
    "Control surfaces and scripts reach the panel over WebSocket/JSON (port 9460) and OSC\n"
    "(UDP port 9461), on the loopback only unless File > Preferences or --api-all-interfaces\n"
    "says otherwise.\n"
    "\n"
    "The tablet page is served on the WebSocket port: http://127.0.0.1:9460/ on this\n"
    "computer; with --api-all-interfaces (or \"Listen on every network interface\" in\n"
    "File > Preferences) at http://<this computer's address>:9460/, shown there with a QR code.\n"
    "\n"
    "Help on the menu bar opens the manual.";

// The toolkit's own options, which QApplication takes out of the command line later.
const char* const kToolkitWithValue[] = {"platform",        "platformpluginpath",
                                         "platformtheme",   "plugin",
                                         "qwindowgeometry", "geometry",
                                         "qwindowtitle",    "title",
                                         "qwindowicon",     "icon",
                                         "display",         "name",
                                         "session",         "style",
                                         "stylesheet",      "visual",
                                         "qwindowscreen",   "screen"};
// These stand alone. A flag listed among the options with a value would swallow the argument after
// it.
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// "-style=fusion" and "--style fusion" are both the toolkit's.
QString optionName(const QString& arg) {
    // Removes one or two leading dashes, then anything from the equals sign on, so both spellings
    // compare as "style".
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const int eq = name.indexOf(QLatin1Char('='));
    return eq < 0 ? name : name.left(eq);
}

template <size_t N>
bool among(const char* const (&names)[N], const QString& name) {
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList ours;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // The program name must stay first because the parser skips that entry. Plain words and a
        // bare "--" are kept for the parser to judge.
        if (i == 0 || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("--")) {
            ours << arg;
            continue;
        }
        const QString name = optionName(arg);
        if (among(kToolkitFlags, name))
            continue;
        if (among(kToolkitWithValue, name)) {
            // "-style=fusion" is one argument, "-style fusion" two. If the value stayed behind,
            // parse would refuse "fusion" as an unexpected argument.
            if (!arg.contains(QLatin1Char('=')))
                ++i;  // its value is the next argument
            continue;
        }
        if (name.startsWith(QLatin1String("qmljsdebugger")))
            continue;
        ours << arg;
    }
    return ours;
}

// The usage comes from the parser, so its options must have been added before this is called.
void printError(const QString& error, const QCommandLineParser& parser) {
    std::fprintf(stderr, "orvex-control: %s\n\n%s", qPrintable(error),
                 qPrintable(parser.helpText()));
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption directory(
        {QStringLiteral("d"), QStringLiteral("directory")},
        QStringLiteral("Keep ORVX.INI and ORVX.DAT in <dir> (made if missing; a leading ~/ is "
                       "the home directory) instead of the current directory."),
        QStringLiteral("dir"));
    parser.addOption(directory);
    const QCommandLineOption lineOption(
        QStringLiteral("line"),
        QStringLiteral("Use this device path or network line (tcp://host:port, "
                       "rfc2217://host:port) instead of the COM port's device, for this run."),
        QStringLiteral("line"));
    parser.addOption(lineOption);
    // Must come before parsing, or the API's options would be refused as unknown.
    AddApiOptions(parser);

    // parse() only reports failure, where process() would print and end the program itself. That
    // is why errors, help and version are handled by hand below.
    if (!parser.parse(withoutToolkitOptions(arguments))) {
        printError(parser.errorText(), parser);
        line.exitStatus = 2;
        return line;
    }
    // addHelpOption also registers --help-all, which gets the same answer. Help and version come
    // before the checks that follow, so "--help extra" still prints the help and ends with 0.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        line.exitStatus = 0;
        return line;
    }
    if (parser.isSet(version)) {
        std::printf("orvex-control %s\n", kVersion);
        line.exitStatus = 0;
        return line;
    }
    // The panel takes no plain arguments; a directory given without -d ends here.
    if (!parser.positionalArguments().isEmpty()) {
        printError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()),
            parser);
        line.exitStatus = 2;
        return line;
    }
    QString apiError;
    if (!ReadApiOptions(parser, &line.api, &apiError)) {
        printError(apiError, parser);
        line.exitStatus = 2;
        return line;
    }
    line.directory = parser.value(directory);
    line.line = parser.value(lineOption).trimmed();
    QString lineError;
    // Without --line the text is empty, has no scheme and passes.
    if (!checkLineOption(line.line, &lineError)) {
        printError(QStringLiteral("--line: ") + lineError, parser);
        line.exitStatus = 2;
        return line;
    }
    return line;
}

// Only the form is checked: a device path is accepted whether or not the device exists. why is
// written only on refusal.
bool CommandLine::checkLineOption(const QString& text, QString* why) {
    // A device path has no scheme; anything with one must be a network line we speak.
    if (!text.contains(QLatin1String("://")))
        return true;
    if (!LooksLikeNetworkLine(text)) {
        *why = QStringLiteral("unknown kind of line \"%1\" (a device path, tcp://host:port or "
                              "rfc2217://host:port)")
                   .arg(text);
        return false;
    }
    // No parsed result is wanted here, only the verdict and the reason.
    return ParseNetworkLine(text, nullptr, why);
}

namespace {

// Makes path and its missing parents; the system's reason when it cannot.
QString MakeDirectory(const QString& path) {
    // The returned text is the reason for failure, so an empty string means success.
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir() ? QString() : QStringLiteral("a file is there, not a directory");
#ifdef Q_OS_UNIX
    const QString absolute = info.absoluteFilePath();
    // Starting at index 1 skips the root's slash. For "/a/b" the loop makes "/a", then finds no
    // further slash, makes "/a/b" and stops.
    for (qsizetype slash = absolute.indexOf(QLatin1Char('/'), 1); ;
         slash = absolute.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString part = slash < 0 ? absolute : absolute.left(slash);
        // Parents that already exist give EEXIST, which is no failure here. Calling mkdir directly
        // keeps errno for the message, where QDir::mkpath tells only true or false. The process's
        // umask still narrows the 0777.
        if (::mkdir(QFile::encodeName(part).constData(), 0777) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (slash < 0)
            break;
    }
    // EEXIST also comes back when the last name belongs to something other than a directory, such
    // as a dangling symbolic link, so the result is checked again. A new QFileInfo is used because
    // info may hold cached answers.
    return QFileInfo(path).isDir() ? QString() : QString::fromLocal8Bit(std::strerror(ENOTDIR));
#else
    return QDir().mkpath(path) ? QString() : QStringLiteral("it cannot be made");
#endif
}

}  // namespace

bool CommandLine::enterDirectory(const QString& directory) {
    QString path = directory;
    // Only the tilde is dropped, so "~/orvx" becomes the home path followed by "/orvx". A form
    // such as "~name" is taken literally as a directory name.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    QString why = MakeDirectory(path);
    // Tried only once the directory is there, so an earlier reason is not overwritten. Relative
    // file names used from here on resolve inside the new directory.
    if (why.isEmpty() && !QDir::setCurrent(path))
        why = QStringLiteral("it cannot be entered");
    if (!why.isEmpty()) {
        std::fprintf(stderr, "orvex-control: cannot use the directory %s: %s\n", qPrintable(path),
                     qPrintable(why));
        return false;
    }
    return true;
}

}  // namespace orvex
