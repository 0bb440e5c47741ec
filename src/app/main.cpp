#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/Session.h"
#include "link/LinePort.h"
#include "main/Form1.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"

namespace {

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
    "given to --line, to ORVX_COM1..3, or as the network line in File > Preferences.";

// --help and --version answer without a display; *line gets the --line value.
bool answeredFromCommandLine(int argc, char** argv, QString* line) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvex-control"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.05"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption lineOption(
        QStringLiteral("line"),
        QStringLiteral("Use this device path or network line (tcp://host:port, "
                       "rfc2217://host:port) instead of the COM port's device, for this run."),
        QStringLiteral("line"));
    parser.addOption(lineOption);
    // Options of the toolkit itself (-platform, -style...) are left for it to take.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    *line = parser.value(lineOption).trimmed();
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QString line;
    if (answeredFromCommandLine(argc, argv, &line))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvex-control"));
    QApplication::setApplicationDisplayName(orvex::AppTitle());
    QApplication::setApplicationVersion(QStringLiteral("0.05"));
    QApplication::setWindowIcon(orvex::ui::programIcon());
    // The exit question decides when the panel ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(orvex::ui::sansFont(9.75));

    auto prompter = std::make_unique<orvex::ui::MessageBoxPrompter>();
    orvex::ui::MessageBoxPrompter* boxes = prompter.get();
    orvex::Session session(std::make_unique<orvex::LinePort>(), std::move(prompter));
    orvex::Preferences prefs = orvex::Preferences::load();
    // A line from the command line holds for this run; the stored preference stays as it is.
    if (!line.isEmpty())
        prefs.networkLine = line;
    session.setPreferences(prefs);
    orvex::ui::Form1 main(session);
    boxes->setParent(&main);
    main.onExit = [] { QCoreApplication::quit(); };
    main.Form_Load();
    main.show();
    // For the start-up benchmark: one line once the main window is on screen.
    if (qEnvironmentVariableIsSet("ORVX_REPORT_SHOWN")) {
        QTimer::singleShot(0, &main, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        });
    }
    return app.exec();
}
