// Renders every window of the panel to a PNG file, for the README. Runs on any Qt platform,
// the offscreen one included:  orvex-snapshot [directory]   (default: docs)
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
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
#include "detail/MatchCamerasDialog.h"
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
#include "support/TallyPackets.h"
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

// A settings file of the multi-camera mode in dir.
bool writeMultiCameraSettings(const QString& dir) {
    QFile ini(QDir(dir).filePath(QStringLiteral("ORVX.INI")));
    return ini.open(QIODevice::WriteOnly) && ini.write("Control mode= PDM\r\n") > 0;
}

// The multi-camera panel with camera 2 on programme and camera 3 on preview, camera 2 chosen,
// and the on-air guard's question over it as the operator presses BAR: one picture of both.
bool saveOnAir(const QString& dir) {
    QTemporaryDir work;
    if (!writeMultiCameraSettings(work.path()))
        return false;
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
        session.table.cameraIds[cam] = QStringLiteral("C%1").arg(cam);
    main.ShowCamIds();
    main.findChild<QWidget*>(QStringLiteral("CamSel(2)"))->setFocus();
    QMetaObject::invokeMethod(main.findChild<QAbstractButton*>(QStringLiteral("CamSel(2)")),
                              "click");
    session.tally.takeDatagram(orvex::test::Umd5Packet(0, {{2, orvex::test::kRightRed},
                                                           {3, orvex::test::kRightGreen}}),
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

// A panel of its own on a scripted port in a scratch directory, started, its link stopped:
// the picture steps what it shows.
struct Panel {
    QTemporaryDir work;
    orvex::test::FakeSerialPort* port = new orvex::test::FakeSerialPort;
    std::unique_ptr<orvex::Session> session;
    std::unique_ptr<orvex::ui::MainWindow> main;

    explicit Panel(bool multiCamera) {
        if (multiCamera)
            writeMultiCameraSettings(work.path());
        session = std::make_unique<orvex::Session>(
            std::unique_ptr<orvex::SerialPort>(port),
            std::make_unique<orvex::test::ScriptedPrompter>(), work.path());
        main = std::make_unique<orvex::ui::MainWindow>(*session);
        main->start();
        session->shutDownLink();
    }
    ~Panel() { main.reset(); }
};

// A fade of two seconds to scene 2, 40 % of the way: the bars on their way, the fade time
// beside the scene buttons, the status line with its progress and Cancel.
bool saveFade(const QString& dir) {
    Panel panel(false);
    orvex::Session& session = *panel.session;
    orvex::ui::MainWindow& main = *panel.main;
    orvex::test::FakeSerialPort* port = panel.port;
    qint64 clock = 0;
    session.fades.setClock([&clock] { return clock; });
    session.fades.setAutomatic(false);
    session.table.CopyScene(0, 2, 0);
    const std::pair<orvex::Scene, int> scene[] = {
        {orvex::Scene::RedGain, 60},   {orvex::Scene::BlueGain, -45},
        {orvex::Scene::RedBlack, 25},  {orvex::Scene::BlueBlack, -20},
        {orvex::Scene::IrisLevel, 70}, {orvex::Scene::MasterBlack, -30}};
    for (const auto& [entry, value] : scene)
        session.table.at(entry, 0, 2) = static_cast<qint16>(value);
    main.fadeTime()->setValue(2.0);
    session.link.ackWaitTick();  // past the start-up wait
    session.link.answerWaitTick();
    main.show();
    QMetaObject::invokeMethod(main.findChild<QAbstractButton*>(QStringLiteral("LoadScene(2)")),
                              "click");
    // The line at 9600 baud: an exchange every 11 ms, each acknowledged.
    for (; clock < 800; clock += 11) {
        session.fades.advance();
        session.link.tick();
        port->feed(QByteArray(1, orvex::ACK));
    }
    session.fades.advance();
    QApplication::processEvents();
    return main.grab().save(QDir(dir).filePath(QStringLiteral("scene-fade.png")));
}

// Camera, Match cameras... on the multi-camera unit: camera 1's paint and master to cameras 2
// and 3, their differences listed before anything is sent.
bool saveMatch(const QString& dir) {
    Panel panel(true);
    orvex::Session& session = *panel.session;
    orvex::ui::MainWindow& main = *panel.main;
    const char* ids[] = {"A1", "B2", "C3"};
    const int red[] = {12, -6, 12}, blue[] = {-8, 4, 0}, black[] = {3, 3, -2};
    for (int cam = 1; cam <= 3; ++cam) {
        session.table.cameraIds[cam] = QLatin1String(ids[cam - 1]);
        session.table.work(orvex::Scene::RedGain, cam) = static_cast<qint16>(red[cam - 1]);
        session.table.work(orvex::Scene::BlueGain, cam) = static_cast<qint16>(blue[cam - 1]);
        session.table.work(orvex::Scene::MasterBlack, cam) = static_cast<qint16>(black[cam - 1]);
    }
    main.ShowCamIds();
    main.matchCameras();
    orvex::ui::MatchCamerasDialog* d = main.matchDialog();
    d->targetBox(2)->setChecked(true);
    d->targetBox(3)->setChecked(true);
    d->fadeField()->setValue(2.0);
    QApplication::processEvents();
    return d->grab().save(QDir(dir).filePath(QStringLiteral("match-cameras.png")));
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
    ok &= saveFade(out);
    ok &= saveMatch(out);
    return ok ? 0 : 1;
}
