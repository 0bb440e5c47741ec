#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "WindowPlaces.h"
#include "api/ApiHost.h"
#include "program/ApiWindows.h"
#include "program/CommandLine.h"
#include "program/DisplayCheck.h"
#include "app/Session.h"
#include "program/SignalExit.h"
#include "app/Version.h"
#include "detail/PreferencesDialog.h"
#include "link/LinePort.h"
#include "main/MainWindow.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"

namespace {

// --help, --version and a mistyped option answer without a display.
orvex::CommandLine readCommandLine(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvex-control"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvex::kVersion));
    return orvex::CommandLine::parse(QCoreApplication::arguments());
}

}  // namespace

int main(int argc, char** argv) {
    const orvex::CommandLine line = readCommandLine(argc, argv);
    if (line.exitStatus >= 0)
        return line.exitStatus;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!orvex::displayConfigured(arguments))
        return orvex::kNoDisplayStatus;
    if (!line.directory.isEmpty() && !orvex::CommandLine::enterDirectory(line.directory))
        return 1;

    orvex::reportUnreachableDisplay();
    QApplication app(argc, argv);
    orvex::restoreMessageHandler();
    orvex::ui::setUpApplication();

    auto prompter = std::make_unique<orvex::ui::MessageBoxPrompter>();
    orvex::ui::MessageBoxPrompter* boxes = prompter.get();
    orvex::Session session(std::make_unique<orvex::LinePort>(), std::move(prompter));
    QString preferencesProblem;
    orvex::Preferences prefs = orvex::Preferences::load(QString(), &preferencesProblem);
    // The command line's options hold for this run; the stored preferences stay as they are.
    session.setRunOverrides(orvex::RunOverrides{line.line, line.api});
    session.setPreferences(prefs);
    // The detail windows and dialogs are made in the turn after the main window's first paint.
    orvex::ui::MainWindow main(session, nullptr,
                               orvex::ui::MainWindow::DetailWindows::AfterFirstPaint);
    boxes->setParent(&main);
    main.onExit = [] { QCoreApplication::quit(); };
    // SIGTERM, SIGHUP, SIGINT: close the port and end with status 0, without the exit question.
    const orvex::SignalExit signalExit([&session] { session.ClosePort(); });
    // Before the first window shows, so each opens where the operator left it.
    orvex::ui::WindowPlaces places(main);
    // The control API: remote clients change the parameters the way the windows do.
    orvex::api::ApiHost api(session);
    orvex::ShowRemoteOperations(api.backend(), main);
    // The preferences dialog shows the API's tokens and the page's addresses, once it is made.
    const auto linkPreferences = [&main, &api] {
        orvex::ui::PreferencesDialog* dialog = main.preferencesDialog();
        dialog->tokens = [&api] {
            const orvex::api::AccessTokens& t = api.tokens();
            return t.isLoaded() ? QStringList{t.observeToken(), t.controlToken()} : QStringList();
        };
        dialog->renewTokens = [&api](QString* error) { return api.renewTokens(error); };
        dialog->pageAddresses = [&api] { return api.pageAddresses(); };
    };
    main.withDetailWindows(&main, linkPreferences);
    api.onProblem = [&session](const QString& problem) {
        // After the event that brought it, so no box opens in the middle of applying.
        QTimer::singleShot(0, [&session, problem] {
            session.prompter().MsgBox(problem, orvex::Prompter::Exclamation, orvex::AppTitle());
        });
    };
    // The servers start as soon as the table holds its defaults, before the start-up questions
    // (a line that cannot be opened): an unattended panel can be reached and asked why.
    QObject::connect(
        &session, &orvex::Session::defaultsLoaded, &api, [&api] { api.follow(); },
        Qt::SingleShotConnection);
    main.start();
    main.show();
    if (!preferencesProblem.isEmpty()) {
        QTimer::singleShot(0, &main, [&session, preferencesProblem] {
            session.prompter().MsgBox(
                QStringLiteral("The preferences could not be read; the defaults hold and "
                               "nothing is written there.\n") +
                    preferencesProblem,
                orvex::Prompter::Exclamation, orvex::AppTitle());
        });
    }
    // For the start-up benchmark: one line once the main window is on screen.
    if (qEnvironmentVariableIsSet("ORVX_REPORT_SHOWN")) {
        // "painted" once the main window's first paint is on the screen (in the turn after the
        // paint, once its backing store went out).
        orvex::ui::afterFirstPaint(&main, [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
        });
        QTimer::singleShot(0, &main, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        });
    }
    return app.exec();
}
