// Renders every window of the panel to a PNG file, for the README. Runs on any Qt platform,
// the offscreen one included:  orvex-snapshot [directory]   (default: docs)
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "detail/TrafficWindow.h"
#include "link/Frames.h"
#include "main/MainWindow.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"
#include "widgets/ConfirmationMarks.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"

namespace {

// One exchange of each common kind through the real link, 40 ms apart on a fixed clock.
void scriptTraffic(orvex::Session& s, orvex::test::FakeSerialPort& port,
                   orvex::ui::TrafficWindow& traffic) {
    // The recorder keeps the clock after this function: it owns the time, not this frame.
    auto now = std::make_shared<QDateTime>(QDate(2026, 12, 22), QTime(19, 30, 5, 120));
    traffic.service().recorder().setClock([now] { return *now; });
    orvex::Link& l = s.link;
    const QByteArray ack(1, orvex::ACK);
    auto step = [&](const QByteArray& reply) {
        *now = now->addMSecs(40);
        if (!reply.isEmpty())
            port.feed(reply);
        l.tick();
    };
    l.ackWaitTick();
    l.answerWaitTick();
    l.clearQueue();
    l.QueueWriteFrame(0x30, 0x18, -10, 0);
    step({});
    step(ack);
    l.QueueBitsFrame(0x20, 0x04, 1, 2, 0xF3);
    step({});
    step(QByteArray(1, orvex::NAK));
    step(ack);
    l.QueueTextFrame(0x48, 0x00, QStringLiteral("STUDIO 1    "));
    step({});
    step(ack);
    l.QueueReadFrame(0x23, 0x04);
    step({});
    step(ack + orvex::BuildFrame({}, QByteArray::fromHex("22040600")));
    l.QueueReadFrame(0x33, 0x2B);
    step({});
    step(ack + orvex::BuildFrame({}, QByteArray::fromHex("322BEC00")));
    step(QByteArray::fromHex("FF3C"));
    l.QueueStoreCommand();
    step({});
    step(ack);
    l.QueueWriteFrame(0x30, 0x2A, 3, 0);
    step({});
    for (int i = 0; i < orvex::kAckTimeoutTicks; ++i)
        l.ackWaitTick();
    traffic.service().model();  // the batch in waiting
}

// The multi-camera panel with camera 2 on programme and camera 3 on preview, camera 2 chosen,
// and the on-air guard's question over it as the operator presses BAR: one picture of both.
bool saveOnAir(const QString& dir) {
    QTemporaryDir work;
    QFile ini(QDir(work.path()).filePath(QStringLiteral("ORVX.INI")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("Control mode= PDM\r\n");
    ini.close();
    auto boxes = std::make_unique<orvex::ui::MessageBoxPrompter>();
    orvex::ui::MessageBoxPrompter* prompter = boxes.get();
    orvex::Session session(std::make_unique<orvex::test::FakeSerialPort>(), std::move(boxes),
                           work.path());
    orvex::Preferences prefs;
    prefs.tally.enabled = true;
    prefs.tally.port = 0;
    session.setPreferences(prefs);
    orvex::ui::MainWindow main(session);
    prompter->setParent(&main);
    main.start();
    session.shutDownLink();
    for (int cam = 1; cam <= 8; ++cam)
        session.table.CamId[cam] = QStringLiteral("C%1").arg(cam);
    main.ShowCamIds();
    main.findChild<QWidget*>(QStringLiteral("CamSel(2)"))->setFocus();
    QMetaObject::invokeMethod(main.findChild<QAbstractButton*>(QStringLiteral("CamSel(2)")),
                              "click");
    // Screen 0, camera 2 red on both lamps, camera 3 green.
    session.tally.takeDatagram(QByteArray::fromHex("1000 0000 0000 0200 d100 0000 0300 e200 0000"),
                               QHostAddress(QHostAddress::LocalHost));
    main.show();
    QApplication::processEvents();
    const QPixmap window = main.grab();
    QPixmap question;
    QTimer::singleShot(100, [&question] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->grab();
            box->reject();
        }
    });
    QMetaObject::invokeMethod(main.findChild<QAbstractButton*>(QStringLiteral("BarcamSel(1)")),
                              "click");
    if (question.isNull())
        return false;
    QPixmap both = window;
    QPainter p(&both);
    const QPoint at((window.width() - question.width()) / 2,
                    (window.height() - question.height()) / 2);
    p.fillRect(QRect(at + QPoint(6, 6), question.size()), QColor(0, 0, 0, 90));
    p.drawPixmap(at, question);
    p.setPen(Qt::black);
    p.drawRect(QRect(at, question.size()).adjusted(0, 0, -1, -1));
    p.end();
    return both.save(QDir(dir).filePath(QStringLiteral("on-air.png")));
}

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
    // A line that is open and says only what the snapshot gives it, and boxes that close at
    // once: the windows show their start-up state, and the Traffic window a few exchanges.
    auto* port = new orvex::test::FakeSerialPort;
    orvex::Session session(std::unique_ptr<orvex::SerialPort>(port),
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
    main.trafficWindow()->show();
    scriptTraffic(session, *port, *main.trafficWindow());
    ok &= save(main.trafficWindow(), out, QStringLiteral("traffic-window.png"));

    // The marks of the fields the camera has not confirmed: the blue gain went unacknowledged
    // (failed), the red gain is on its way (pending).
    session.link.ackWaitTick();  // past the start-up wait
    session.link.answerWaitTick();
    session.parameters.set(orvex::Scene::BlueGain, 5, orvex::Origin::Operator);
    session.link.tick();
    for (int i = 0; i < orvex::kAckTimeoutTicks; ++i)
        session.link.ackWaitTick();
    session.parameters.set(orvex::Scene::RedGain, -4, orvex::Origin::Operator);
    main.show();
    // A pending mark shows once the value has waited a moment.
    QEventLoop wait;
    QTimer::singleShot(orvex::ui::ConfirmationMarks::kPendingShownAfterMs + 50, &wait,
                       &QEventLoop::quit);
    wait.exec();
    if (QWidget* paint = main.findChild<QWidget*>(QStringLiteral("PaintGainFrm")))
        ok &= paint->grab().save(QDir(out).filePath(QStringLiteral("confirmation-marks.png")));
    else
        ok = false;
    ok &= saveOnAir(out);
    return ok ? 0 : 1;
}
