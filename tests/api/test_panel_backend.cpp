// The control API's backend over a real session (with a scripted port): what each request does
// to the table, the queue and the edit mark, and what it refuses, without a window or a box.
#include <algorithm>

#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

#include "OscBundle.h"
#include "api/ApiHost.h"
#include "api/OscCodec.h"
#include "api/PanelBackend.h"
#include "api/RequestHandler.h"
#include "app/PanelActions.h"
#include "app/Session.h"
#include "link/Frames.h"
#include "model/RegisterWrites.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;
using api::ErrorCode;
using api::Operation;

namespace {

// A whole session over a fake serial port, with the backend under test on top. The backend refers
// to the session and is declared after it, so it is destroyed first; the directory is declared
// before the session that is given its path, and outlives it.
struct Rig {
    QTemporaryDir dir;
    // The session owns the prompter through the unique_ptr made below. This plain pointer is kept
    // only so that tests can look at the boxes it recorded, and must not be deleted.
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session session{std::make_unique<test::FakeSerialPort>(), std::unique_ptr<Prompter>(prompter),
                    dir.path()};
    api::PanelBackend backend{session};

    // The chosen camera must be set before applyCurrentCameraRule(), which settles currentCamera
    // from the mode. With "PDM" and 2 the current camera is 2; with the default "SVW" it is 0
    // although camera 1 is chosen, which is why many tests address camera 0. The mode name must be
    // a known one, since the result is dereferenced unchecked.
    explicit Rig(const QString& ctlMode = QStringLiteral("SVW"), int camNo = 1) {
        session.settings.mode = *ControlModeNamed(ctlMode);
        session.table.InitDefaults();
        session.table.chosenCamera = static_cast<qint16>(camNo);
        session.applyCurrentCameraRule();
    }
    QStringList frames() const { return test::FrameTexts(session.link.queue()); }
    // A reference into the table. Assigning to it prepares a starting state without going through
    // the backend, so no frame is queued and no rule is applied.
    qint16& work(Scene e) { return session.table.work(e, session.currentCamera); }
    // Runs the operation on the camera that is current at the time of the call. An Outcome holds
    // an error or nothing, so a test writes !run(...) for success.
    api::Outcome run(Operation op, int scene = 0) {
        return backend.run({op, session.currentCamera, scene});
    }
};

}  // namespace

// Each test builds its own session, so none depends on what another left behind. Signals the
// backend gathers until the next event-loop turn are awaited with QTRY macros; the direct effects
// on the table and the queue are compared at once.
class TestPanelBackend : public QObject {
    Q_OBJECT
private slots:
    // A remote set is a window's change: table, edit mark, one frame, origin remote.
    void set_goesTheWayOfAWindowsChange() {
        Rig rig;
        QSignalSpy changed(&rig.backend, &api::ControlBackend::changed);
        QVERIFY(rig.backend.set(0, {{"paint.red_gain", 40}}).isEmpty());
        QCOMPARE(rig.work(Scene::RedGain), qint16(40));
        QVERIFY(rig.session.parameters.editMark());
        // The value is in the frame in hexadecimal: 40 is 28.
        QCOMPARE(rig.frames(), QStringList{"30/18 28 00"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][1].toString(), QStringLiteral("paint.red_gain"));
        // The signal's second argument is the parameter name and its fourth the origin, by which a
        // receiver can tell a remote change from a local one.
        QCOMPARE(changed[0][3].value<api::Origin>(), api::Origin::Remote);
        QCOMPARE(std::get<int>(rig.backend.get(0, {"paint.red_gain"}).value("paint.red_gain")), 40);
    }

    // The state the API reports is the panel's own: a set makes the parameter pending, the
    // camera's ACK confirms it, and each step is signalled.
    void confirmedState_followsTheLink() {
        QTemporaryDir dir;
        // The session is built by hand and not by Rig because the test needs the port itself, to
        // feed it the camera's answer. The session owns it.
        auto* port = new test::FakeSerialPort;
        Session session{std::unique_ptr<SerialPort>(port),
                        std::make_unique<test::ScriptedPrompter>(), dir.path()};
        session.settings.mode = ControlMode::Standard;
        session.table.InitDefaults();
        session.applyCurrentCameraRule();
        session.OpenPort();
        session.link.ackWaitTick();  // past the link's start-up wait
        session.link.answerWaitTick();
        api::PanelBackend backend{session};
        const int cam = session.currentCamera;
        auto stateOf = [&](const QString& name) { return backend.states(cam, {name}).value(name); };
        QCOMPARE(stateOf("paint.red_gain").state, api::Confirmation::Unknown);
        QVERIFY(!backend.states(cam, {"id.camera"}).contains("id.camera"));  // an address

        QSignalSpy spy(&backend, &api::ControlBackend::stateChanged);
        // The state turns to Pending within the call, before the link has had a tick.
        QVERIFY(backend.set(cam, {{"paint.red_gain", 40}}).isEmpty());
        QCOMPARE(stateOf("paint.red_gain").state, api::Confirmation::Pending);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toInt(), cam);
        QCOMPARE(spy[0][1].toString(), QStringLiteral("paint.red_gain"));
        QCOMPARE(spy[0][2].value<api::ParameterState>().state, api::Confirmation::Pending);

        // One tick comes before the ACK is fed, so that the frame is on its way when its answer
        // arrives; the next tick takes the byte in.
        session.link.tick();
        port->feed(QByteArray(1, ACK));
        session.link.tick();
        const api::ParameterState confirmed = stateOf("paint.red_gain");
        QCOMPARE(confirmed.state, api::Confirmation::Confirmed);
        QCOMPARE(confirmed.reason, QStringLiteral("acknowledged"));
        QVERIFY(confirmed.since.isValid());
        QCOMPARE(spy.size(), 2);
        // The signal must carry the same state that a query gives, reason and time included, so a
        // client may rely on either.
        QCOMPARE(spy[1][2].value<api::ParameterState>(), confirmed);
    }

    // Every value is checked before any is stored; a refusal keeps its own code.
    void set_isAllOrNothing_data() {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("switched off by the lens")
            << "lens.iris_speed" << 1 << int(ErrorCode::NotAvailable);
        QTest::newRow("range of the moment")
            << "gain.high" << 12 << int(ErrorCode::OutOfRange);  // not below gain.max
        // 0 and 1 lie inside the parameter's limits but are not values it can take; the catalogue
        // lists them as skipped.
        QTest::newRow("lock scan gap") << "shutter.lock_scan" << 1 << int(ErrorCode::OutOfRange);
        QTest::newRow("multi-camera only") << "id.camera" << 0 << int(ErrorCode::WrongType);
    }
    // Each row sends one good value together with one bad one. Only the bad name may come back in
    // the errors, yet the good value must not be stored either.
    void set_isAllOrNothing() {
        QFETCH(QString, bad);
        QFETCH(int, value);
        QFETCH(int, code);
        Rig rig;
        // With gain.max at 12, gain.high may be 11 at most, so the 12 of the range row is just out
        // of bounds.
        rig.work(Scene::MaxGain) = 12;
        const qint16 before = rig.work(Scene::BlueGain);
        // The map is sorted by name. paint.blue_gain comes after gain.high but before
        // shutter.lock_scan, so the rows cover a bad value both ahead of the good one and behind
        // it.
        const auto failed = rig.backend.set(0, {{"paint.blue_gain", 3}, {bad, value}});
        QCOMPARE(failed.keys(), QStringList{bad});
        // The code given in this row is not used: in the Rig's default mode the parameter is not
        // available, and that is reported before the type is looked at.
        if (bad == "id.camera")
            QCOMPARE(failed.value(bad).code, ErrorCode::NotAvailable);  // checked before type
        else
            QCOMPARE(int(failed.value(bad).code), code);
        QCOMPARE(rig.work(Scene::BlueGain), before);
        QVERIFY(rig.frames().isEmpty());
    }

    // A set is judged by the state it produces as a whole: refused, it changes nothing at all
    // (not the camera mode that came first in it either); accepted, its values go in an order
    // the rules take, whatever their names' order.
    void set_isJudgedByTheStateItProduces_data() {
        QTest::addColumn<QString>("start");  // name=value,... applied to the table first
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("refused");  // the names refused, empty: all applied
        // Camera mode 1 is AUTO, in which the paint parameters are out of use. The paint value
        // would be fine in the state before the set, but not in the one it leads to.
        QTest::newRow("AUTO takes the paint") << ""
                                              << "camera.mode=1,paint.red_gain=5"
                                              << "paint.red_gain";
        QTest::newRow("AGC OFF takes the master gain") << "agc.mode=1"
                                                       << "agc.mode=0,master.gain=21"
                                                       << "master.gain";
        QTest::newRow("a VIDEO lens takes the iris level") << "lens.type=1"
                                                           << "lens.type=0,iris.level=3"
                                                           << "iris.level";
        // The reverse case: red gain is out of use at the start and comes into use through the
        // mode sent along with it.
        QTest::newRow("MANUAL gives the paint back") << "camera.mode=1"
                                                     << "camera.mode=0,paint.red_gain=5"
                                                     << "";
        QTest::newRow("AGC MANUAL puts the master gain in use") << "agc.mode=0"
                                                                << "agc.mode=1,master.gain=21"
                                                                << "";
        QTest::newRow("a DC lens has an iris") << ""
                                               << "lens.type=1,iris.level=3"
                                               << "";
        // gain.high must stay below gain.max. A high gain of 12 does not fit under the present
        // maximum of 10, so gain.max has to go to 13 first, against the order of the names.
        QTest::newRow("both gains up") << "gain.max=10"
                                       << "gain.high=12,gain.max=13"
                                       << "";
        // Here the other order is needed. gain.high starts at 9, so a maximum of 6 would fall
        // below it; once high is 5, the 6 fits.
        QTest::newRow("both gains down") << "gain.max=12"
                                         << "gain.high=5,gain.max=6"
                                         << "";
        // 12 is not below 11 in the final state, whatever the order. Neither value is right
        // against the other, so both names are refused.
        QTest::newRow("gains crossed") << ""
                                       << "gain.high=12,gain.max=11"
                                       << "gain.high,gain.max";
    }
    void set_isJudgedByTheStateItProduces() {
        QFETCH(QString, start);
        QFETCH(QString, request);
        QFETCH(QString, refused);
        Rig rig;
        // Turns "a=1,b=2" into a map. SkipEmptyParts makes an empty text an empty map and not one
        // with an empty name.
        auto pairs = [](const QString& text) {
            QMap<QString, api::Value> out;
            for (const QString& p : text.split(',', Qt::SkipEmptyParts))
                out.insert(p.section('=', 0, 0), p.section('=', 1).toInt());
            return out;
        };
        const QMap<QString, api::Value> before = pairs(start);
        // The starting values are written straight into the table, past the rules and the queue.
        // Any frame seen later therefore comes from the request. The names must exist, because the
        // lookup is not checked.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EntryValue(rig.session.table, 0, FindParameter(it.key())->entry) =
                qint16(std::get<int>(it.value()));
        QStringList all;
        for (const ParameterRow& row : kParameterRows)
            all << QLatin1String(row.name);
        // A picture of every named parameter before the request, to show that a refusal left no
        // trace anywhere and not just in the names sent.
        const QMap<QString, api::Value> held = rig.backend.get(0, all);
        QSignalSpy changed(&rig.backend, &api::ControlBackend::changed);
        const QMap<QString, api::Value> values = pairs(request);
        const auto failed = rig.backend.set(0, values);
        if (!refused.isEmpty()) {
            // keys() comes sorted, so the names in the "refused" column have to be in alphabetical
            // order.
            QCOMPARE(failed.keys(), refused.split(','));
            QVERIFY(rig.frames().isEmpty());
            QCOMPARE(changed.size(), 0);
            QVERIFY(rig.backend.get(0, all) == held);
            return;
        }
        // The message may be built even when the check passes, and first() must not be called on
        // an empty map.
        QVERIFY2(failed.isEmpty(),
                 qPrintable(failed.isEmpty() ? QString() : failed.first().message));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(rig.backend.get(0, {it.key()}).value(it.key()), it.value());
        QVERIFY(!rig.frames().isEmpty());
    }

    // The same through the request path: a value switched off now but on in the state the set
    // leaves, or beyond a limit the set itself moves, is not refused before the panel judges.
    void webSocketSet_isJudgedByTheStateItProduces() {
        Rig rig;
        // The start is AUTO with a maximum gain of 10. Each of the first two requests has a value
        // that this state alone would not allow.
        rig.work(Scene::CamMode) = 1;
        rig.work(Scene::MaxGain) = 10;
        api::RequestHandler handler(rig.backend);
        api::ClientState client;
        client.level = api::AccessLevel::Control;
        // Takes the path of a client's message: parse, then execute with the client's access
        // level. The text must parse to a request; std::get throws if the parser returned its
        // other alternative.
        const auto run = [&](const char* json) {
            return handler.execute(
                std::get<api::Request>(api::ParseRequest(QByteArray(json))), client);
        };
        // The mode is given by its choice name here, where the direct calls to the backend use the
        // number.
        QVERIFY(run(R"({"id":1,"op":"set","values":{"camera.mode":"manual","paint.red_gain":5}})")
                    .contains("result"));
        QCOMPARE(rig.work(Scene::RedGain), qint16(5));
        // 12 is beyond the limit set by the present maximum of 10, but below the 13 that comes in
        // the same set.
        QVERIFY(run(R"({"id":2,"op":"set","values":{"gain.high":12,"gain.max":13}})")
                    .contains("result"));
        QCOMPARE(rig.work(Scene::HighGain), qint16(12));
        const QJsonObject refused =
            run(R"({"id":3,"op":"set","values":{"camera.mode":"auto","paint.red_gain":9}})");
        QCOMPARE(refused.value("error").toObject().value("code"), QJsonValue("not_available"));
        // Mode and red gain still hold what the first request stored: the refused set did not
        // switch to AUTO before it failed on the paint.
        QCOMPARE(rig.work(Scene::CamMode), qint16(0));
        QCOMPARE(rig.work(Scene::RedGain), qint16(5));
    }

    // Over OSC a bundle is one such set: AUTO and paint in one bundle change nothing.
    void oscBundle_isOneSet() {
        Rig rig;
        api::OscOptions o;
        o.port = 0;
        api::OscServer osc(rig.backend, o);
        QVERIFY(osc.listen());
        QUdpSocket peer;
        // The peer binds a port of its own so that the server's reply has somewhere to go.
        peer.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // The address is made of the camera number and the parameter name with a slash for its
        // dot: /orvex/0/camera/mode is camera.mode of camera 0.
        peer.writeDatagram(test::OscBundle({api::EncodeOscMessage("/orvex/0/camera/mode", {1}),
                                            api::EncodeOscMessage("/orvex/0/paint/red_gain", {5})}),
                           QHostAddress(QHostAddress::LocalHost), osc.port());
        QVERIFY(QTest::qWaitFor([&] { return peer.hasPendingDatagrams(); }, 3000));
        const auto answer = api::DecodeOscPacket(peer.receiveDatagram().data());
        QVERIFY(answer && !answer->isEmpty());
        // The reply is an OSC packet too; the first argument of its first message is the error
        // code.
        QCOMPARE(answer->first().args.value(0).toString(), QStringLiteral("not_available"));
        QCOMPARE(rig.work(Scene::CamMode), qint16(0));
        QVERIFY(rig.frames().isEmpty());
    }

    // Frames go to the current camera only; the others are chosen first.
    void anotherCamera_isChosenFirst() {
        Rig rig(QStringLiteral("PDM"), 2);
        // Camera 2 is current, so both a set and a block write for camera 5 are refused, and
        // neither may queue a frame that would then go to camera 2.
        const auto failed = rig.backend.set(5, {{"paint.red_gain", 1}});
        QCOMPARE(failed.value("paint.red_gain").code, ErrorCode::NotAvailable);
        QCOMPARE(rig.backend.run({Operation::BlockWrite, 5, 0})->code, ErrorCode::NotAvailable);
        QVERIFY(rig.frames().isEmpty());

        // Camera 5 gets a red gain of 17 in its scene 3, and scene 3 is marked as its chosen one.
        // Selecting the camera should bring just that value into its working set.
        rig.session.table.at(Scene::RedGain, 5, 3) = 17;
        rig.session.table.chosenScenes[5] = 3;
        QSignalSpy replaced(&rig.backend, &api::PanelBackend::tableReplaced);
        QVERIFY(!rig.backend.run({Operation::CameraSelect, 5, 0}));
        QCOMPARE(rig.session.currentCamera, 5);
        QCOMPARE(rig.session.table.chosenCamera, qint16(5));
        QCOMPARE(rig.work(Scene::RedGain), qint16(17));  // its working set from its scene
        QCOMPARE(replaced.size(), 1);
        // The same set that was refused above goes through now that camera 5 is current.
        QVERIFY(rig.backend.set(5, {{"paint.red_gain", 1}}).isEmpty());
        QCOMPARE(rig.backend.run({Operation::CameraSelect, 9, 0})->code, ErrorCode::OutOfRange);
    }

    // The three columns say which abilities a mode has: choosing among cameras, reading back from
    // the camera, and a camera ID.
    void modeRules_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("cameraSelect");
        QTest::addColumn<bool>("blockRead");
        QTest::addColumn<bool>("cameraId");
        QTest::newRow("1-way") << "KMW" << false << false << false;
        QTest::newRow("2-way") << "SVW" << false << true << false;
        QTest::newRow("multi-camera") << "PDM" << true << true << true;
    }
    void modeRules() {
        QFETCH(QString, mode);
        QFETCH(bool, cameraSelect);
        QFETCH(bool, blockRead);
        QFETCH(bool, cameraId);
        Rig rig(mode, 3);
        // Where selection is allowed, camera 4 is current from here on, and the block read below
        // goes to it, since Rig::run() uses the current camera.
        const api::Outcome select = rig.backend.run({Operation::CameraSelect, 4, 0});
        QCOMPARE(!select, cameraSelect);
        const api::Outcome read = rig.run(Operation::BlockRead);
        QCOMPARE(!read, blockRead);
        if (read)
            QCOMPARE(read->code, ErrorCode::NotAvailable);
        // A block read queues 32 frames, a refused one none. As this is the total, it also shows
        // that choosing a camera queues nothing by itself.
        QCOMPARE(rig.frames().size(), blockRead ? 32 : 0);
        for (const api::ParameterInfo& p : rig.backend.catalogue()) {
            if (p.name == "id.camera")
                QCOMPARE(p.available, cameraId);
        }
    }

    // The set-up dialog reopens the port after a new control mode: clients hear of it.
    void newControlMode_announcesTheCatalogue() {
        Rig rig;
        QSignalSpy catalogue(&rig.backend, &api::ControlBackend::catalogueChanged);
        // Changing the setting alone is not what the test relies on: the port is closed and opened
        // again, as after the set-up dialog.
        rig.session.settings.mode = ControlMode::MultiCamera;
        rig.session.ClosePort();
        rig.session.OpenPort();
        // The announcement may come in a later turn of the event loop, hence the wait.
        QTRY_COMPARE(catalogue.size(), 1);
    }

    // Values worded as their windows show them.
    void displayText_isTheWindowsText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // The leading blank belongs to the text, so a client sees the same padding as the window
        // does.
        QTest::newRow("dB") << "gain.max" << 18 << " 18dB";
        QTest::newRow("AGC limit") << "agc.limit" << 6 << " 6dB";
        QTest::newRow("plain") << "paint.red_gain" << -4 << "-4";
        // The window counts from one: the stored value 2 is shown as 3.
        QTest::newRow("one higher") << "iris_gate.size" << 2 << "3";
        // The sign selects the wording: -2 is shown as a fraction in thirtieths, while the
        // positive 300 two lines on is a number of lines.
        QTest::newRow("lock scan frames") << "shutter.lock_scan" << -2 << " 2/30";
        QTest::newRow("lock scan beyond the field") << "shutter.lock_scan" << 300 << "300 lines";
        QTest::newRow("choice") << "white_balance.mode" << 2 << "AUTO";
        QTest::newRow("trigger") << "shutter.trigger" << 0 << "1 TRIG";
        QTest::newRow("on") << "contrast.on" << 1 << "ON";
    }
    void displayText_isTheWindowsText() {
        QFETCH(QString, name);
        QFETCH(int, value);
        QFETCH(QString, text);
        Rig rig;
        QCOMPARE(rig.backend.displayText(0, name, value), text);
    }

    // The catalogue gives the limits and availability in force, and says when they change.
    void catalogue_givesTheLimitsInForce() {
        Rig rig;
        QSignalSpy news(&rig.backend, &api::ControlBackend::catalogueChanged);
        // Fetches the catalogue anew at each call, so an entry reflects the state at that moment.
        // A name that is not found gives a default entry, which then fails the comparison with the
        // expected values.
        auto entry = [&](const QString& name) {
            for (const api::ParameterInfo& p : rig.backend.catalogue())
                if (p.name == name)
                    return p;
            return api::ParameterInfo();
        };
        // The lower limit of gain.max is one more than the present gain.high: 9 gives 10, and the
        // 12 set further down gives 13.
        QCOMPARE(entry("gain.max").minimum, 10);  // above gain.high, 9
        QCOMPARE(entry("gain.high").maximum, 17);
        QCOMPARE(entry("shutter.lock_scan").skipped, (QList<int>{0, 1}));
        // How the windows show each: the display form and unit from the descriptors.
        QCOMPARE(entry("gain.max").form, QStringLiteral("db"));
        QCOMPARE(entry("gain.max").unit, QStringLiteral("dB"));
        QCOMPARE(entry("shutter.lock_scan").form, QStringLiteral("lock_scan"));
        QCOMPARE(entry("iris_gate.size").form, QStringLiteral("plus_one"));
        QCOMPARE(entry("paint.red_gain").form, QStringLiteral("plain"));
        const QList<api::ChoiceMember> shutters = entry("shutter.mode").members;
        QCOMPARE(shutters[3].name, QStringLiteral("aes"));
        QCOMPARE(shutters[3].caption, QStringLiteral("AES"));
        // A member that cannot be chosen at present stays in the list and is only marked, so the
        // positions of the others do not shift.
        QVERIFY(!shutters[3].available);  // a VIDEO lens
        QVERIFY(shutters[1].available);
        QCOMPARE(entry("iris_gate.vertical").maximum, 6);  // NTSC
        QVERIFY(entry("paint.red_gain").available);
        QVERIFY(!entry("master.gain").available);  // AGC OFF uses the gain switch
        QVERIFY(rig.backend.set(0, {{"gain.high", 12}}).isEmpty());
        // The set moved the lower limit of gain.max, so there is exactly one piece of news for it.
        QTRY_COMPARE(news.size(), 1);
        QCOMPARE(entry("gain.max").minimum, 13);
        QVERIFY(rig.backend.set(0, {{"camera.mode", 1}}).isEmpty());
        QTRY_COMPARE(news.size(), 2);
        QVERIFY(!entry("paint.red_gain").available);
        // A change that moves no limit says nothing.
        QVERIFY(rig.backend.set(0, {{"master.black", 3}}).isEmpty());
        // Something that must not happen cannot be waited for. The event loop gets 20 ms in which
        // a wrong announcement would arrive, and then the count is compared.
        QTest::qWait(20);
        QCOMPARE(news.size(), 2);
        // The television system has its own limits: the gate's vertical maximum is 6 with NTSC and
        // 8 with PAL. The change is taken up when the port is opened again.
        rig.session.settings.system = TvSystem::Pal;
        rig.session.ClosePort();
        rig.session.OpenPort();
        QTRY_COMPARE(news.size(), 3);
        QCOMPARE(entry("iris_gate.vertical").maximum, 8);
    }

    // What the panel refuses by its rules is listed as unavailable, and clients hear when it
    // moves: once per change of availability, not once per value.
    void availability_followsTheRulesTheServiceRefusesBy() {
        Rig rig;
        // A name missing from the catalogue counts as not available.
        const auto available = [&](const char* name) {
            for (const api::ParameterInfo& p : rig.backend.catalogue())
                if (p.name == QLatin1String(name))
                    return p.available;
            return false;
        };
        QSignalSpy catalogue(&rig.backend, &api::ControlBackend::catalogueChanged);
        QVERIFY(available("paint.red_gain") && available("white_balance.mode"));
        QVERIFY(rig.backend.set(0, {{"camera.mode", 1}}).isEmpty());
        QTRY_COMPARE(catalogue.size(), 1);
        QVERIFY(!available("paint.red_gain") && !available("white_balance.mode"));
        // AUTO does not close everything: detail stays in use, and so does the mode itself,
        // without which a client could not get back to MANUAL.
        QVERIFY(available("detail.level") && available("camera.mode"));
        QVERIFY(rig.backend.set(0, {{"master.black", 5}}).isEmpty());
        QTest::qWait(20);
        QCOMPARE(catalogue.size(), 1);  // nothing moved
        QVERIFY(rig.backend.set(0, {{"camera.mode", 0}}).isEmpty());
        QTRY_COMPARE(catalogue.size(), 2);
        QVERIFY(available("paint.red_gain"));
        // Master gain is in use with AGC MANUAL only, as in the window.
        QCOMPARE(available("master.gain"), rig.work(Scene::AgcSw) == 1);
    }

    // The scene operations do what the scene buttons do, and tell the window to show it.
    void sceneOperations_matchTheButtons() {
        Rig rig;
        QSignalSpy replaced(&rig.backend, &api::PanelBackend::workingSetReplaced);
        // The value is placed in stored scene 2 of camera 0, not in the working set, so only a
        // recall can bring it there.
        rig.session.table.at(Scene::RedGain, 0, 2) = 21;
        QVERIFY(!rig.run(Operation::SceneRecall, 2));
        QCOMPARE(rig.work(Scene::RedGain), qint16(21));
        QCOMPARE(rig.session.table.chosenScenes[0], qint16(2));
        // A recall sends the scene to the camera, 18 frames in all, and leaves the working set
        // equal to the stored scene, so there is no edit mark.
        QCOMPARE(rig.frames().size(), 18);
        QVERIFY(!rig.session.parameters.editMark());

        QVERIFY(rig.backend.set(0, {{"paint.red_gain", 30}}).isEmpty());
        QVERIFY(rig.session.parameters.editMark());
        // Storing writes the working value of 30 into scene 4 and clears the edit mark, because
        // the change has now been kept.
        QVERIFY(!rig.run(Operation::SceneStore, 4));
        QCOMPARE(rig.session.table.at(Scene::RedGain, 0, 4), qint16(30));
        QVERIFY(!rig.session.parameters.editMark());

        QVERIFY(rig.backend.set(0, {{"paint.red_gain", 31}}).isEmpty());
        QVERIFY(!rig.run(Operation::SceneClear));
        // Clearing drops the edit and goes back to the chosen scene. That is still scene 2, with
        // 21: storing into scene 4 did not make scene 4 the chosen one.
        QCOMPARE(rig.work(Scene::RedGain), qint16(21));  // scene 2 again

        QVERIFY(!rig.run(Operation::ScenePreset));
        // A preset counts as an edit, unlike a recall, because its values are not those of a
        // stored scene.
        QVERIFY(rig.session.parameters.editMark());
        QCOMPARE(replaced.size(), 2);  // recall and clear
    }

    // Remote file operations report a failure in the reply, never in a box.
    void fileOperations_failInTheReply_withoutABox() {
        Rig rig;
        // Loading comes first on purpose: the directory is new and has no data file yet. The save
        // that follows creates the one that the second load reads.
        const api::Outcome load = rig.run(Operation::FileLoad);
        QVERIFY(load);
        QCOMPARE(load->code, ErrorCode::Failed);
        QVERIFY(load->message.startsWith("The data file could not be loaded"));
        QVERIFY(!rig.run(Operation::FileSave));
        rig.work(Scene::RedGain) = 5;
        QSignalSpy replaced(&rig.backend, &api::PanelBackend::tableReplaced);
        QVERIFY(!rig.run(Operation::FileLoad));
        // The table was replaced once, by the load that worked; the spy was set up only after the
        // one that failed.
        QCOMPARE(replaced.size(), 1);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // online, queue length and the last time-out, gathered into one push per event-loop turn.
    void linkState_followsTheLink() {
        Rig rig;
        rig.session.OpenPort();
        QSignalSpy pushes(&rig.backend, &api::ControlBackend::linkStateChanged);
        // Two values queue two frames, but both changes fall in one turn of the event loop and
        // give one push, with the final length of 2.
        QVERIFY(rig.backend.set(0, {{"paint.red_gain", 1}, {"paint.blue_gain", 2}}).isEmpty());
        QTRY_COMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0][0].value<api::LinkState>().queueLength, 2);
        QVERIFY(pushes[0][0].value<api::LinkState>().online);
        // The frame is sent by hand and its answer never comes. The link's waiting ticks are
        // called directly, so the test does not spend real time on the timeout.
        rig.session.link.sendHead();
        for (int i = 0; i < 12; ++i)
            rig.session.link.ackWaitTick();  // a second without an ACK
        QTRY_VERIFY(rig.backend.linkState().lastTimeout.isValid());
        QCOMPARE(rig.backend.linkState().lastTimeoutText, QStringLiteral("No Acknowledge"));
    }

    // A camera that stops answering, told to a remote operator: get gives the open box (with
    // what it offers to cancel) and the camera not answering, a push follows every change, and
    // block.cancel ends the rest of the block from the box, from the camera or everywhere.
    void deadCamera_boxesAndSilence_inGetAndPushes_blockCancel() {
        Rig rig(QStringLiteral("PDM"), 2);
        rig.session.table.cameraIds[2] = QStringLiteral("B2");
        rig.session.table.cameraIds[3] = QStringLiteral("C3");
        rig.session.OpenPort();
        rig.session.link.ackWaitTick();  // past the link's start-up wait
        rig.session.link.answerWaitTick();
        api::RequestHandler handler(rig.backend);
        api::ClientState client;
        client.level = api::AccessLevel::Control;
        const auto run = [&](const QByteArray& json) {
            return handler.execute(std::get<api::Request>(api::ParseRequest(json)), client);
        };
        // Each call makes a fresh get request through the handler, so the link state is checked in
        // the JSON form a client receives.
        const auto link = [&] {
            return run(R"({"id":1,"op":"get","names":["paint.red_gain"]})")
                .value("result").toObject().value("link").toObject();
        };
        // With nothing to tell, both lists are there and empty, not left out.
        QCOMPARE(link().value("boxes"), QJsonValue(QJsonArray{}));
        QCOMPARE(link().value("notAnswering"), QJsonValue(QJsonArray{}));

        QVERIFY(run(R"({"id":2,"op":"block.read","confirm":true})").contains("result"));
        // Camera 3 must be selected before its block can be read. The block of camera 2 stays
        // queued meanwhile, which gives two blocks for two cameras.
        QVERIFY(run(R"({"id":3,"op":"camera.select","camera":3})").contains("result"));
        QVERIFY(run(R"({"id":4,"op":"block.read","camera":3,"confirm":true})").contains("result"));
        QCOMPARE(rig.session.blocks.blocks().size(), 2);
        QSignalSpy pushes(&rig.backend, &api::ControlBackend::linkStateChanged);
        // The head of the queue belongs to camera 2, the first block asked for. It is sent and
        // left unanswered for exactly one timeout, so there is one box with a count of 1.
        rig.session.link.sendHead();
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.session.link.ackWaitTick();
        QTRY_VERIFY(!pushes.isEmpty());
        // The latest push is taken, as earlier ones may describe a state in between.
        const api::LinkState pushed = pushes.last()[0].value<api::LinkState>();
        QCOMPARE(pushed.boxes.size(), 1);
        QCOMPARE(pushed.notAnswering.size(), 1);

        const QJsonObject box = link().value("boxes").toArray().at(0).toObject();
        QCOMPARE(box.value("text"), QJsonValue("No Acknowledge"));
        QCOMPARE(box.value("title"), QJsonValue("Acknowledge"));
        QCOMPARE(box.value("count"), QJsonValue(1));
        QCOMPARE(box.value("camera"), QJsonValue(2));
        // The box names the operation it can cancel. The number in its "box" field is what
        // block.cancel needs below to refer to it.
        QCOMPARE(box.value("cancels"), QJsonValue("block.read"));
        const QJsonObject silent = link().value("notAnswering").toArray().at(0).toObject();
        QCOMPARE(silent.value("camera"), QJsonValue(2));
        QCOMPARE(silent.value("reason"), QJsonValue("No Acknowledge"));
        QVERIFY(QDateTime::fromString(silent.value("since").toString(), Qt::ISODateWithMs)
                    .isValid());

        // The box's block, and only that one.
        const QJsonObject refused = run(R"({"id":5,"op":"block.cancel","box":99})");
        // A box number that is not open is an error, unlike a camera with nothing to cancel, which
        // gives a count of 0 further down.
        QCOMPARE(refused.value("error").toObject().value("code"), QJsonValue("not_available"));
        // The box number is known only at run time, so the request is put together from pieces.
        const QJsonObject cancelled = run(QByteArray(R"({"id":6,"op":"block.cancel","box":)") +
                                          QByteArray::number(box.value("box").toInt()) + "}");
        QCOMPARE(cancelled.value("result").toObject().value("cancelled"), QJsonValue(1));
        QCOMPARE(rig.session.blocks.blocks().size(), 1);
        QCOMPARE(rig.session.blocks.blocks().first().camera, 3);
        // Cancelling does not close the box. It stays to report the timeout but has no block left
        // to offer.
        QVERIFY(!link().value("boxes").toArray().at(0).toObject().contains("cancels"));
        QCOMPARE(run(R"({"id":7,"op":"block.cancel","camera":2})")
                     .value("result").toObject().value("cancelled"),
                 QJsonValue(0));
        // Without a box or a camera the request covers everything still running, which is the one
        // block of camera 3.
        QCOMPARE(run(R"({"id":8,"op":"block.cancel"})")
                     .value("result").toObject().value("cancelled"),
                 QJsonValue(1));
        QVERIFY(!rig.session.blocks.running());

        // The box closed on the panel: pushed, and gone from get.
        pushes.clear();
        // Closed through the session and not through the API, as an operator at the panel would do
        // it. A remote client has to hear of it all the same.
        rig.session.linkBoxes.close(box.value("box").toInt());
        QTRY_VERIFY(!pushes.isEmpty());
        QVERIFY(pushes.last()[0].value<api::LinkState>().boxes.isEmpty());
        QCOMPARE(link().value("boxes"), QJsonValue(QJsonArray{}));
        QCOMPARE(link().value("notAnswering").toArray().size(), 1);  // until camera 2 answers
    }

    // The servers follow the preferences: on, off, a port that is taken (reported, the other
    // server runs on), tokens made once a token is needed.
    void host_followsThePreferences() {
        Rig rig;
        const QString tokenFile = rig.dir.filePath("api-tokens");
        api::ApiHost host(rig.session, tokenFile);
        Preferences prefs;
        // Port 0 lets the system choose, so the test does not collide with a panel already
        // running.
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        // apply() returns one text for each problem; an empty list means that the preferences are
        // in force.
        QCOMPARE(host.apply(prefs), QStringList());
        QVERIFY(host.webSocket() && host.osc());
        QVERIFY(!QFile::exists(tokenFile));  // the trusted loopback needs none
        api::WebSocketServer* ws = host.webSocket();

        prefs.apiOscEnabled = false;
        QCOMPARE(host.apply(prefs), QStringList());
        QVERIFY(!host.osc());
        // The same object as before: applying a change to OSC must not restart the WebSocket
        // server, which would cut off its clients.
        QCOMPARE(host.webSocket(), ws);  // untouched

        QTcpServer holder;
        // Another server takes a port first, so the panel's attempt to listen there is bound to
        // fail.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        prefs.apiWebSocketPort = holder.serverPort();
        prefs.apiOscEnabled = true;
        const QStringList problems = host.apply(prefs);
        // Only the server whose port is taken reports a problem. The message must name the port,
        // so that the operator knows which one to change.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].contains(QString::number(holder.serverPort())),
                 qPrintable(problems[0]));
        QVERIFY(!host.webSocket());
        QVERIFY(host.osc());

        prefs.apiWebSocketPort = 0;
        prefs.apiLoopbackTrusted = false;
        QCOMPARE(host.apply(prefs), QStringList());
        // With the loopback no longer trusted, local clients need a token as well, so applying the
        // preferences makes the token file.
        QVERIFY(host.tokens().isLoaded());
        // The mask 0x0077 covers Qt's permission bits for the group (0x0070) and for others
        // (0x0007). None may be set, as the file holds the access tokens.
        QCOMPARE(QFile::permissions(tokenFile) & 0x0077, QFileDevice::Permissions());
        const QString control = host.tokens().controlToken();
        QVERIFY(host.renewTokens());
        // Renewing must give a new control token; the old one was copied beforehand for the
        // comparison.
        QVERIFY(host.tokens().controlToken() != control);

        // A port in the preferences that is none is reported, and that server does not run.
        prefs.apiWebSocketPort = 85276;
        prefs.apiOscPort = -1;
        prefs.apiLoopbackTrusted = true;
        const QStringList bad = host.apply(prefs);
        QCOMPARE(bad.size(), 2);
        // Ports end at 65535. Cut to 16 bits, 85276 would become 19740 and look like a proper
        // port, so the value has to be checked before it is narrowed, and the message shows it as
        // it stands in the preferences.
        QVERIFY2(bad[0].contains("api/webSocketPort (85276)"), qPrintable(bad[0]));
        QVERIFY2(bad[1].contains("api/oscPort (not a number)"), qPrintable(bad[1]));
        QVERIFY(!host.webSocket() && !host.osc());
    }

    // On the network the panel announces its page (and WebSocket API) and its OSC server by
    // DNS-SD, as a hub browsing with avahi-browse sees them; listening on the loopback only it
    // announces nothing.
    void host_announcesItsServicesOnTheNetworkOnly() {
        // The check exits with 0 only if a daemon is running. A program that cannot be started
        // gives a negative result and leads to the same skip.
        if (QProcess::execute(QStringLiteral("avahi-daemon"), {QStringLiteral("--check")}) != 0)
            QSKIP("no avahi-daemon runs on this machine (scripts/test starts one with dbus "
                  "where it may): the DNS-SD announcement is not tested here");
        if (QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty())
            QSKIP("avahi-browse (avahi-utils) is missing: scripts/deps.sh installs it");
        // Avahi publishes on multicast interfaces only (never the loopback): without one even
        // this machine's own browser sees nothing.
        const auto ifaces = QNetworkInterface::allInterfaces();
        // The three flags must be right on one and the same interface: up, able to multicast, and
        // not the loopback.
        if (std::none_of(ifaces.begin(), ifaces.end(), [](const QNetworkInterface& i) {
                const auto f = i.flags();
                return (f & QNetworkInterface::IsUp) && (f & QNetworkInterface::CanMulticast) &&
                       !(f & QNetworkInterface::IsLoopBack);
            }))
            QSKIP("no network interface here takes multicast: Avahi has nowhere to announce");
        Rig rig;
        api::ApiHost host(rig.session, rig.dir.filePath("api-tokens"));
        Preferences prefs;
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        QCOMPARE(host.apply(prefs), QStringList());
        // The servers are running at this point, but on the loopback only, so there is nothing to
        // announce.
        QCOMPARE(host.announcer().state(), api::DnsSdAnnouncer::State::Off);
        prefs.apiAllInterfaces = true;
        QCOMPARE(host.apply(prefs), QStringList());
        // Registering with the daemon takes place in the background, hence the wait of up to ten
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(host.announcer().state(), api::DnsSdAnnouncer::State::Announced,
                                  10000);
        // avahi-browse -p: "=;interface;protocol;name;type;domain;host;address;port;txt".
        const auto browse = [](const QString& type) {
            QProcess p;
            // -r resolves each service to its address, port and text, -t ends the program once the
            // known services are listed, and -p prints fields separated by semicolons.
            p.start(QStringLiteral("avahi-browse"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("-p"), type});
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
        };
        const QString name = host.announcer().name();
        QVERIFY2(name.startsWith("Orvex Control on "), qPrintable(name));
        // Avahi escapes blanks in names as \032.
        const QString escaped = QString(name).replace(' ', "\\032");
        // Only lines that begin with "=" are resolved and carry a port. Name and port must both
        // match, so that another service on the network is not taken for this one. The first match
        // is returned, or an empty string if there is none.
        const auto find = [&](const QStringList& lines, quint16 port) {
            for (const QString& l : lines)
                if (l.startsWith('=') && l.section(';', 3, 3) == escaped &&
                    l.section(';', 8, 8).toInt() == port)
                    return l;
            return QString();
        };
        const QString osc = find(browse("_osc._udp"), host.osc()->port());
        QVERIFY2(!osc.isEmpty(), qPrintable(name));
        // The text record tells a hub how to talk to the panel: the prefix of the OSC addresses
        // and the version of the API.
        QVERIFY2(osc.contains("\"prefix=/orvex\"") && osc.contains("\"api=1\""), qPrintable(osc));
        const QString page = find(browse("_http._tcp"), host.page()->port());
        // The page's record says that a token is needed, so a browsing client knows it before it
        // connects.
        QVERIFY2(page.contains("\"path=/\"") && page.contains("\"token=yes\""), qPrintable(page));
        // Back on the loopback: withdrawn.
        prefs.apiAllInterfaces = false;
        QCOMPARE(host.apply(prefs), QStringList());
        QCOMPARE(host.announcer().state(), api::DnsSdAnnouncer::State::Off);
        // Other machines and the daemon may take a moment to drop the service, so the browsing is
        // repeated until it is gone or ten seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(find(browse("_osc._udp"), host.osc()->port()).isEmpty(), 10000);
    }
};

// Needs no display: the whole suite runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestPanelBackend)
#include "test_panel_backend.moc"
