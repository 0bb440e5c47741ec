#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/Session.h"
#include "link/QtSerialPort.h"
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
    "(a USB serial adapter, a pseudo-terminal). Serial devices need the dialout group.";

// --help and --version answer without a display.
bool answeredFromCommandLine(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvex-control"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.05"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Options of the toolkit itself (-platform, -style...) are left for it to take.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredFromCommandLine(argc, argv))
        return 0;

    QApplication app(argc, argv);
    orvex::ui::setUpApplication();

    auto prompter = std::make_unique<orvex::ui::MessageBoxPrompter>();
    orvex::ui::MessageBoxPrompter* boxes = prompter.get();
    orvex::Session session(std::make_unique<orvex::QtSerialPort>(), std::move(prompter));
    session.setPreferences(orvex::Preferences::load());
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
