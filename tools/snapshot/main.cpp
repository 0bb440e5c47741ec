// Renders every window of the panel to a PNG file, for the README. Runs on any Qt platform,
// the offscreen one included:  orvex-snapshot [directory]   (default: docs)
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>

#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "link/Frames.h"
#include "main/MainWindow.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"
#include "widgets/Design.h"

namespace {

bool save(QWidget* w, const QString& dir, const QString& name) {
    w->show();
    QApplication::processEvents();
    return w->grab().save(QDir(dir).filePath(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvex::ui::setUpApplication();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);

    QTemporaryDir work;  // no settings file: the panel's defaults
    // A line that is open and silent, and boxes that close at once: the windows show their
    // start-up state.
    orvex::Session session(std::make_unique<orvex::test::FakeSerialPort>(),
                           std::make_unique<orvex::test::ScriptedPrompter>(), work.path());
    orvex::ui::MainWindow main(session);
    main.start();
    session.shutDownLink();

    // A little life in the strips and the message window.
    main.sendMonitor()->showBytes(QByteArray::fromHex("02043018140000CF"));
    main.receiveMonitor()->showBytes(QByteArray::fromHex("06"));
    main.messageWindow()->findChild<QLabel*>("Label1")->setText(QStringLiteral("AUTO WHITE"));
    main.messageWindow()->findChild<QLabel*>("Label2")->setText(
        QStringLiteral("OK : COLOR TEMP.=3200K"));

    bool ok = save(&main, out, QStringLiteral("main-window.png"));
    ok &= save(main.lensWindow(), out, QStringLiteral("detail-window-1.png"));
    ok &= save(main.processWindow(), out, QStringLiteral("detail-window-2.png"));
    ok &= save(main.storeDialog(), out, QStringLiteral("store-dialog.png"));
    ok &= save(main.setupDialog(), out, QStringLiteral("setup-dialog.png"));
    ok &= save(main.messageWindow(), out, QStringLiteral("message-window.png"));
    ok &= save(main.sendMonitor(), out, QStringLiteral("send-monitor.png"));
    ok &= save(main.receiveMonitor(), out, QStringLiteral("receive-monitor.png"));

    // The marks of the fields the camera has not confirmed: the blue gain went unacknowledged
    // (failed), the red gain is on its way (pending).
    session.link.Timer2_Timer();  // past the start-up wait
    session.link.Timer3_Timer();
    session.parameters.set(orvex::Scene::BlueGain, 5, orvex::Origin::Operator);
    session.link.Timer1_Timer();
    for (int i = 0; i < orvex::kAckWaitTicks; ++i)
        session.link.Timer2_Timer();
    session.parameters.set(orvex::Scene::RedGain, -4, orvex::Origin::Operator);
    main.show();
    QApplication::processEvents();
    if (QWidget* paint = main.findChild<QWidget*>(QStringLiteral("PaintGainFrm")))
        ok &= paint->grab().save(QDir(out).filePath(QStringLiteral("confirmation-marks.png")));
    else
        ok = false;
    return ok ? 0 : 1;
}
