// The windows show what remote clients do, at once: a real WebSocket client against the
// panel's control API, the windows on a fake port.
#include <QSignalSpy>
#include <QtTest>

#include "WsClient.h"
#include "api/ApiHost.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "program/ApiWindows.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;
using orvex::test::WsClient;

namespace {

// The panel's windows with the control API on a free loopback port, wired as the program
// wires them.
struct Rig : UiRig {
    api::ApiHost host{s, dir.filePath(QStringLiteral("api-tokens"))};
    WsClient client;

    explicit Rig(const QByteArray& ini = QByteArray()) : UiRig(ini) {
        ShowRemoteOperations(host.backend(), main);
        Preferences prefs;
        prefs.apiWebSocketPort = 0;
        prefs.apiOscEnabled = false;
        if (!host.apply(prefs).isEmpty() || !client.open(host.webSocket()->port()))
            qFatal("the control API did not start");
    }
    QJsonObject run(QJsonObject request) {
        const QJsonObject reply = client.request(request);
        if (!reply.contains(QStringLiteral("result")))
            qWarning("%s", QJsonDocument(reply).toJson().constData());
        return reply;
    }
};

}  // namespace

class TestRemoteWindows : public QObject {
    Q_OBJECT
private slots:
    // By the time the client has its reply the control shows the value: no refresh waited for.
    void remoteSet_showsInTheWindowsControlAtOnce() {
        Rig rig;
        ui::MainWindow& m = rig.main;
        ui::LensWindow& w1 = *m.lensWindow();
        QVERIFY(UiRig::find(&m, "EditDsp")->isHidden());
        QVERIFY(rig.run({{"op", "set"},
                         {"values", QJsonObject{{"paint.red_gain", 40},
                                                {"shutter.preset", "1/10000"},
                                                {"id.title", "NEWS DESK"}}}})
                    .contains("result"));
        QCOMPARE(UiRig::find<QScrollBar>(&m, "VScroll4")->value(), 40);
        QCOMPARE(UiRig::text(&m, "GainRDsp"), QStringLiteral("40"));
        QVERIFY(rig.pressed(&w1, "ShtPresetSel(7)"));
        QCOMPARE(UiRig::text(&w1, "TitleChr").trimmed(), QStringLiteral("NEWS DESK"));
        QVERIFY(!UiRig::find(&m, "EditDsp")->isHidden());
        // Shown, not sent again: one frame per remote value.
        QCOMPARE(rig.s.link.queueLength(), 3);
    }

    // A remote recall presses the scene's button without recalling it a second time.
    void remoteSceneRecall_pressesTheScenesButton_once() {
        Rig rig;
        ui::MainWindow& m = rig.main;
        rig.s.table.at(Scene::RedGain, 0, 3) = -7;
        QVERIFY(rig.run({{"op", "scene.recall"}, {"scene", 3}}).contains("result"));
        QVERIFY(rig.pressed(&m, "LoadScene(3)"));
        QCOMPARE(UiRig::find<QScrollBar>(&m, "VScroll4")->value(), -7);
        QCOMPARE(rig.s.link.queueLength(), 18);
        QVERIFY(UiRig::find(&m, "EditDsp")->isHidden());
    }

    // Another camera chosen remotely: the camera buttons, the IDs and every window follow.
    void remoteCameraSelect_showsTheChosenCamera() {
        Rig rig("Control mode= PDM\r\n");
        ui::MainWindow& m = rig.main;
        rig.s.table.at(Scene::RedGain, 6, 0) = 12;
        rig.s.table.chosenScenes[6] = 0;
        QVERIFY(rig.run({{"op", "camera.select"}, {"camera", 6}}).contains("result"));
        QCOMPARE(rig.s.currentCamera, 6);
        QVERIFY(rig.pressed(&m, "CamSel(6)"));
        QVERIFY(UiRig::find(&m, "CamIDdsp(6)")->isEnabled());
        QVERIFY(!UiRig::find(&m, "CamIDdsp(1)")->isEnabled());
        QCOMPARE(UiRig::find<QScrollBar>(&m, "VScroll4")->value(), 12);
    }

    // A remote AUTO WHITE shows "doing" in the message window, as its button does.
    void remoteAutoSetup_showsDoing() {
        Rig rig;
        QVERIFY(rig.run({{"op", "auto.white"}}).contains("result"));
        ui::MessageWindow* w = rig.main.messageWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(UiRig::text(w, "Label1"), QStringLiteral("AUTO WHITE"));
        QCOMPARE(UiRig::text(w, "Label2"), QStringLiteral("doing"));
    }

    // A remote file load refreshes the windows and announces every parameter once, as loaded.
    void remoteFileLoad_announcesEachParameterOnce() {
        Rig rig;
        QVERIFY(rig.s.SaveDataFile());
        QSignalSpy changed(&rig.host.backend(), &api::ControlBackend::changed);
        QVERIFY(rig.run({{"op", "file.load"}, {"confirm", true}}).contains("result"));
        QHash<QString, int> seen;
        for (const QList<QVariant>& c : changed) {
            QCOMPARE(c[3].value<Origin>(), Origin::File);
            ++seen[c[1].toString()];
        }
        QCOMPARE(seen.size(), int(std::size(kParameterRows)));
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }
};

QTEST_MAIN(TestRemoteWindows)
#include "test_remote_windows.moc"
