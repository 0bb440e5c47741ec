#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <memory>

#include "app/Session.h"
#include "link/QtSerialPort.h"
#include "main/Form1.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"

namespace {

const char* kHelpTail =
    "\n"
    "The panel reads ORVX.INI and reads/writes ORVX.DAT in the working directory.\n"
    "Ports COM1..COM3 are /dev/ttyS0../dev/ttyS2 on Linux; to use another device set\n"
    "  ORVX_COM1, ORVX_COM2 or ORVX_COM3 to its path (a USB adapter, a pseudo-terminal).\n";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvex-control"));
    QApplication::setApplicationDisplayName(orvex::AppTitle());
    QApplication::setApplicationVersion(QStringLiteral("0.05"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Control panel for the Orvex three-CCD colour camera over RS-232.") +
        QString::fromLatin1(kHelpTail));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    QApplication::setFont(orvex::ui::sansFont(9.75));

    auto prompter = std::make_unique<orvex::ui::MessageBoxPrompter>();
    orvex::ui::MessageBoxPrompter* boxes = prompter.get();
    orvex::Session session(std::make_unique<orvex::QtSerialPort>(), std::move(prompter));
    orvex::ui::Form1 main(session);
    boxes->setParent(&main);
    main.onExit = [] { QCoreApplication::quit(); };
    main.Form_Load();
    main.show();
    return app.exec();
}
