// Scene fades and camera matching on the running panel: its windows, link and port layer, its
// control API, and orvex-camsim at 9600 baud on a pseudo-terminal, which takes every byte at the
// line's pace and logs every write it takes.
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include "E2eRig.h"
#include "WsClient.h"
#include "api/ApiHost.h"
#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "detail/MatchCamerasDialog.h"
#include "main/BlockStatus.h"
#include "main/StatusNotes.h"
#include "support/OneWay.h"

using namespace orvex;
using orvex::test::CamSimState;
using orvex::test::E2eRig;
using orvex::test::WsClient;

namespace {

// A frame and its ACK at 9600 baud: 8 + 1 bytes of 10 bits.
constexpr double kExchangeMs = 9 * 10 * 1000.0 / 9600;

// One write the simulated camera took, in the order it took them.
struct Write {
    double at;      // seconds, the simulator's clock
    int camera;     // the simulator's camera number
    QString reg;    // "30/18"
    int data1 = 0;  // as a signed byte for value registers
};

QList<Write> writesTaken(const QByteArray& log) {
    static const QRegularExpression line(QStringLiteral(
        "^\\s*([0-9.]+) rx cam (\\d+)(?: \"[^\"]*\")? write (\\S\\S/\\S\\S) (\\S\\S) "));
    QList<Write> out;
    for (const QByteArray& l : log.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(l));
        if (m.hasMatch())
            out.append({m.captured(1).toDouble(), m.captured(2).toInt(), m.captured(3),
                        static_cast<qint8>(m.captured(4).toUInt(nullptr, 16))});
    }
    return out;
}

QList<int> valuesOf(const QList<Write>& writes, const QString& reg, int camera = 0) {
    QList<int> out;
    for (const Write& w : writes) {
        if (w.reg == reg && w.camera == camera)
            out << w.data1;
    }
    return out;
}

// A value register as the simulator holds it, DATA1 as a signed byte.
int held(const CamSimState::Camera& c, int address) {
    return static_cast<qint8>(c.word(address) >> 8);
}

// The bars of scene 2, with their value registers, and its two switches.
struct Bar {
    Scene entry;
    const char* reg;
    int address;
    int target;
};
const Bar kBars[] = {{Scene::RedGain, "30/18", 0x18, 60},
                     {Scene::BlueGain, "30/1A", 0x1A, -40},
                     {Scene::RedBlack, "30/21", 0x21, 20},
                     {Scene::MasterBlack, "30/2B", 0x2B, -30},
                     {Scene::IrisLevel, "30/39", 0x39, 45}};

void prepareScene2(Session& s, int cam) {
    s.table.CopyScene(cam, 2, 0);
    for (const Bar& b : kBars)
        s.table.at(b.entry, cam, 2) = static_cast<qint16>(b.target);
    s.table.at(Scene::DtlSw, cam, 2) = 3;
    s.table.at(Scene::ColorTemp, cam, 2) = 1;
}

// The panel with its control API on free loopback ports.
struct FadeRig : E2eRig {
    std::unique_ptr<api::ApiHost> host;

    bool startAll(const QByteArray& ini = QByteArray(), const QStringList& sim = {"--log"}) {
        if (!start(ini, sim))
            return false;
        host = std::make_unique<api::ApiHost>(*s, dir.filePath(QStringLiteral("api-tokens")));
        Preferences prefs = s->preferences();
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        return host->apply(prefs).isEmpty() && host->webSocket() && host->osc();
    }
    void fadeTime(double seconds) { main->fadeTime()->setValue(seconds); }
    // Shown and active: Esc and the other keys of the window reach it.
    bool show() {
        main->show();
        return QTest::qWaitForWindowActive(main.get());
    }
    // The line settled after start-up: one exchange through (the first after the line came up
    // is taken with care), nothing held back; what the camera took so far is left out of
    // writes().
    bool settle() {
        s->parameters.set(Scene::Contrast, s->parameters.number(Scene::Contrast), Origin::Operator);
        const bool settled = runUntil([&] {
            return s->link.msUntilSettle() < 0 && s->link.queueLength() == 0 && s->link.ackWait() == -1;
        });
        logMark = sim.log().size();
        return settled;
    }
    qsizetype logMark = 0;
    // Until every fade ended and the line is quiet.
    bool waitFadesDone() {
        return runUntil([&] { return !s->fades.running(); }) && waitIdle();
    }
    bool waitProgress(int percent) {
        return runUntil([&] {
            const QList<FadeProgress> f = s->fades.fades();
            return !f.isEmpty() && f.first().percent >= percent;
        });
    }
    QList<Write> writes() const { return writesTaken(sim.log().mid(logMark)); }
};

}  // namespace

class FadeEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("paceByTick");
        QTest::newRow("sent on completion") << false;
    }

    // One second at 9600 baud: the switches reach the camera first, every bar moves one way
    // only and ends exactly on the scene, and there are no more steps than the wire carries.
    void sceneFade_oneSecondAt9600() {
        FadeRig rig;
        QVERIFY(rig.start(QByteArray(), {"--log"}));
        prepareScene2(*rig.s, 0);
        rig.fadeTime(1.0);
        QVERIFY(rig.settle());
        QUndoStack& history = rig.main->history()->stack(0);
        const int steps = history.count();
        QTest::mouseClick(rig.main->findChild<QWidget*>("LoadScene(2)"), Qt::LeftButton);
        QVERIFY(rig.s->fades.running());
        QVERIFY(rig.waitFadesDone());

        const QList<Write> writes = rig.writes();
        QVERIFY(writes.size() > 2);
        QCOMPARE(writes.at(0).reg, QStringLiteral("20/00"));  // colour temperature, then detail
        QCOMPARE(writes.at(1).reg, QStringLiteral("20/07"));
        int barWrites = 0;
        for (const Bar& b : kBars) {
            const QList<int> v = valuesOf(writes, QLatin1String(b.reg));
            QVERIFY2(test::OneWay(v), b.reg);
            QCOMPARE(v.last(), b.target);
            QCOMPARE(held(rig.camera(), b.address), b.target);
            // A fade, not a jump: each bar passes through values on its way (how many depends
            // on how fast this machine runs now, so only the wire's limit is counted).
            QVERIFY2(v.size() >= 2, b.reg);
            barWrites += v.size();
        }
        const double span = (writes.last().at - writes.at(2).at) * 1000;
        QVERIFY2(barWrites <= span / kExchangeMs + 1,
                 qPrintable(QStringLiteral("%1 steps in %2 ms").arg(barWrites).arg(span)));
        QCOMPARE(rig.work(Scene::RedGain), 60);
        QVERIFY(!rig.main->findChild<QWidget*>("EditDsp")->isVisible());
        QCOMPARE(history.count(), steps + 1);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    // The operator's own move of a fading bar takes that bar out of the fade; Esc stops the
    // rest where it is; undo puts the camera back where the fade started.
    void dragEscAndUndo() {
        FadeRig rig;
        QVERIFY(rig.start(QByteArray(), {"--log"}));
        QVERIFY(rig.show());
        prepareScene2(*rig.s, 0);
        rig.fadeTime(2.0);
        QVERIFY(rig.settle());
        QTest::mouseClick(rig.main->findChild<QWidget*>("LoadScene(2)"), Qt::LeftButton);
        QVERIFY(rig.waitProgress(15));
        auto* blueBar = rig.main->findChild<QScrollBar*>("VScroll5");
        blueBar->setFocus();
        QTest::keyClick(blueBar, Qt::Key_PageUp);  // up 4 from where the fade had it
        const int blue = rig.work(Scene::BlueGain);
        QVERIFY(rig.waitProgress(40));
        QTest::keyClick(rig.main.get(), Qt::Key_Escape);
        QVERIFY(!rig.s->fades.running());
        QVERIFY(rig.waitIdle());
        const int sent = rig.writes().size();
        const int red = held(rig.camera(), 0x18);
        QVERIFY2(red > 0 && red < 60, qPrintable(QString::number(red)));
        QCOMPARE(held(rig.camera(), 0x1A), blue);
        QCOMPARE(rig.work(Scene::BlueGain), blue);
        QTest::qWait(300);
        QCOMPARE(rig.writes().size(), sent);  // nothing more after Esc
        QVERIFY(rig.main->statusNotes()->doneText().startsWith(
            QStringLiteral("Fade to scene 2 stopped at ")));

        // The drag, then the fade: back to the start.
        rig.main->history()->group().undo();
        rig.main->history()->group().undo();
        QVERIFY(rig.waitIdle());
        for (const Bar& b : kBars)
            QCOMPARE(held(rig.camera(), b.address), 0);
        QCOMPARE(rig.s->table.chosenScenes[0], 1);
    }

    // The line goes in the middle of a fade: no steps while it is gone, the end values go when
    // it is back, and every bar still moved one way only.
    void lineLostAndBack() {
        FadeRig rig;
        QVERIFY(rig.start(QByteArray(), {"--log"}));
        prepareScene2(*rig.s, 0);
        rig.fadeTime(1.0);
        QVERIFY(rig.settle());
        QTest::mouseClick(rig.main->findChild<QWidget*>("LoadScene(2)"), Qt::LeftButton);
        QVERIFY(rig.waitProgress(30));
        rig.sim.stop();
        QVERIFY(QTest::qWaitFor([&] { return rig.s->offline(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !rig.s->fades.running(); }, 5000));
        // No backlog: at most the switches and one end value per bar.
        QVERIFY2(rig.s->link.queueLength() <= 2 + int(std::size(kBars)),
                 qPrintable(test::FrameTexts(rig.s->link.queue()).join(", ")));
        QVERIFY(rig.sim.start({"--log"}));
        QVERIFY(rig.waitIdle());
        const QList<Write> writes = rig.writes();
        for (const Bar& b : kBars) {
            QVERIFY2(test::OneWay(valuesOf(writes, QLatin1String(b.reg))), b.reg);
            QCOMPARE(held(rig.camera(), b.address), b.target);
        }
    }

    // The control API's and OSC's forms reach the camera the same way, and subscribers follow
    // the fade to its end.
    void apiAndOscForms() {
        if (QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty())
            QFAIL("oscsend (liblo-tools) is needed; scripts/deps.sh installs it");
        FadeRig rig;
        QVERIFY(rig.startAll());
        prepareScene2(*rig.s, 0);
        WsClient ws;
        QVERIFY(ws.open(rig.host->webSocket()->port()));
        QVERIFY(
            ws.request({{"op", "subscribe"}, {"events", QJsonArray{"fade"}}}).contains("result"));
        const QJsonObject started =
            ws.request({{"op", "scene.recall"}, {"scene", 2}, {"fade", 0.5}});
        QVERIFY(started.value("result").toObject().value("fade").toInt() > 0);
        QJsonObject push;
        QVERIFY(QTest::qWaitFor(
            [&] {
                push = ws.nextEvent("fade");
                return push.value("state").toString() != QStringLiteral("running");
            },
            10000));
        QCOMPARE(push.value("state").toString(), QStringLiteral("done"));
        QCOMPARE(push.value("progress").toInt(), 100);
        QVERIFY(rig.waitIdle());
        QCOMPARE(held(rig.camera(), 0x18), 60);

        rig.s->table.CopyScene(0, 3, 1);  // scene 3: the defaults, back down
        QSignalSpy began(&rig.s->fades, &FadeEngine::began);
        QSignalSpy ended(&rig.s->fades, &FadeEngine::ended);
        QProcess osc;
        osc.start(QStringLiteral("oscsend"), {"127.0.0.1", QString::number(rig.host->osc()->port()),
                                              "/orvex/0/scene/recall/3", "f", "0.5"});
        QVERIFY(osc.waitForFinished(5000) && osc.exitCode() == 0);
        QVERIFY(QTest::qWaitFor([&] { return rig.s->table.chosenScenes[0] == 3; }, 5000));
        QVERIFY(rig.waitFadesDone());
        QCOMPARE(held(rig.camera(), 0x18), 0);
        // A fade, not a jump (how many steps it took depends on how fast this machine is now).
        QCOMPARE(began.size(), 1);
        QCOMPARE(ended.size(), 1);
        QVERIFY(ended.first().at(2).toBool());
        const QList<int> red = valuesOf(rig.writes(), "30/18");
        QVERIFY(test::OneWay(red.mid(red.lastIndexOf(60))));  // from the first fade's end
    }

    // Three cameras of the multi-camera unit with different looks: the window lists what
    // differs per target, sends only that, each to its camera; undo works per camera; a copy
    // can fade.
    void matchThreeCameras() {
        FadeRig rig;
        QVERIFY(
            rig.start("Control mode= PDM\r\n", {"--log", "--mode", "pdm", "--ids", "A1,B2,C3"}));
        const QStringList ids{"A1", "B2", "C3"};
        const int red[] = {30, -10, 30};
        const int blue[] = {-20, 5, 7};
        for (int c = 1; c <= 3; ++c) {
            rig.s->table.cameraIds[c] = ids[c - 1];
            rig.main->chooseCamera(c);
            rig.main->findChild<QScrollBar*>("VScroll4")->setValue(red[c - 1]);
            rig.main->findChild<QScrollBar*>("VScroll5")->setValue(blue[c - 1]);
            StoreScene(*rig.s, 1);  // kept when the camera is chosen again
        }
        rig.main->chooseCamera(1);
        QVERIFY(rig.settle());

        rig.main->findChild<QAction*>("matchItem")->trigger();
        ui::MatchCamerasDialog* d = rig.main->matchDialog();
        d->groupBox(MatchGroup::Master)->setChecked(false);
        d->targetBox(2)->setChecked(true);
        d->targetBox(3)->setChecked(true);
        QTreeWidget* tree = d->differences();
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);  // camera 2: red and blue gain
        QCOMPARE(tree->topLevelItem(1)->childCount(), 1);  // camera 3: blue gain
        QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("B gain"));
        QTest::mouseClick(d->sendButton(), Qt::LeftButton);
        QVERIFY(rig.waitIdle());
        const QList<Write> writes = rig.writes();
        QVERIFY2(writes.size() == 3, rig.sim.log().constData());
        const CamSimState state = rig.sim.state();
        for (const QByteArray& id : {QByteArray(" B2"), QByteArray(" C3")}) {
            const CamSimState::Camera* c = state.cameraById(id);
            QVERIFY(c);
            QCOMPARE(held(*c, 0x18), 30);
            QCOMPARE(held(*c, 0x1A), -20);
        }

        // Undo on camera 2 only.
        rig.main->chooseCamera(2);
        rig.main->history()->group().undo();
        QVERIFY(rig.waitIdle());
        QCOMPARE(held(*rig.sim.state().cameraById(" B2"), 0x18), -10);
        QCOMPARE(held(*rig.sim.state().cameraById(" C3"), 0x18), 30);

        // As a fade of one second, from camera 3 to camera 1 and 2.
        rig.main->chooseCamera(3);
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(-50);
        QVERIFY(rig.settle());
        d->open(3);
        d->fadeField()->setValue(1.0);
        d->targetBox(1)->setChecked(true);
        d->targetBox(2)->setChecked(true);
        QTest::mouseClick(d->sendButton(), Qt::LeftButton);
        QVERIFY(rig.s->fades.fading(1) && rig.s->fades.fading(2));
        QVERIFY(rig.waitFadesDone());
        const QList<Write> faded = rig.writes();
        for (int c : {0, 1}) {  // the simulator's numbers of A1 and B2
            const QList<int> v = valuesOf(faded, "30/18", c);
            QVERIFY(v.size() > 3);
            QVERIFY(test::OneWay(v));
            QCOMPARE(v.last(), -50);
        }
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }
};

QTEST_MAIN(FadeEndToEndTest)
#include "test_fade_e2e.moc"
