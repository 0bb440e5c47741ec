// Tally end to end: the real panel (windows, link, port layer and tally listener on real
// sockets) with orvex-camsim as the camera, a TSL 5.0 sender from npm (tsl-umd-v5, written by
// nobody here) and the simulator's own TSL 3.1 output cutting between the cameras. The lamps
// follow the cuts; the guard asks on the live camera only; painting it is never held; a remote
// client gets on_air unless it forces; silence shows "no tally"; a sender off the allow-list
// changes nothing.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QUdpSocket>
#include <QtTest>
#include <algorithm>

#include "E2eRig.h"
#include "WsClient.h"
#include "api/ApiHost.h"
#include "main/TallyLamps.h"
#include "support/TallyPackets.h"

using namespace orvex;
using orvex::test::E2eRig;
using orvex::test::UiRig;
using orvex::test::WsClient;

// Needed for the protocol column of the data table, which stores its values in QVariant. It has to
// stand at global scope, before the first use of the type.
Q_DECLARE_METATYPE(orvex::TallyProtocol)

namespace {

// strips() and NpmSender::cut() both run over this number, and the ids given to the simulator in
// startPanel() must match it.
constexpr int kCameraCount = 3;

// The multi-camera panel with cameras 1-3 on the simulator, tally heard as config says on a
// free loopback port, the guard asking, and the control API on free ports.
struct TallyRig : E2eRig {
    // Declared in the derived struct, so it is destroyed before the base and the Session in it,
    // which the host refers to.
    std::unique_ptr<api::ApiHost> host;

    bool startPanel(TallyProtocol protocol, const QStringList& simOptions = {},
                    const std::function<void(TallyConfig&)>& adjust = {}) {
        // The simulator gets its options here, before the tally listener is set up further down; a
        // test that needs both to know the port must choose it beforehand.
        if (!start("Control mode= PDM\r\n",
                   QStringList{"--mode", "pdm", "--ids", "1,2,3"} + simOptions))
            return false;
        // Ids are padded to three characters, two spaces and a digit, the form in which the
        // simulator's state is searched. Entry 0 is left as it is.
        for (int c = 1; c < kCameras; ++c)
            s->table.cameraIds[c] = QStringLiteral("  %1").arg(c);
        // Begins with the session's present preferences, so that whatever start() has set is kept.
        Preferences prefs = s->preferences();
        prefs.tally.enabled = true;
        prefs.tally.protocol = protocol;
        // Port 0 lets the system choose a free one, so tests can run side by side; the real number
        // is read back from tally.port().
        prefs.tally.port = 0;
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        // Runs after the defaults, so a test can override any of them, the port included, and
        // before they are applied.
        if (adjust)
            adjust(prefs.tally);
        s->setPreferences(prefs);
        host = std::make_unique<api::ApiHost>(*s, dir.filePath(QStringLiteral("api-tokens")));
        // True only when the tally listener is up, the host reports no problem and its WebSocket
        // exists, so a test can use all of them without further checks.
        return s->tally.listening() && host->apply(prefs).isEmpty() && host->webSocket();
    }
    // One character for each camera, in order: camera 1 on programme, camera 2 on preview and
    // camera 3 dark give "PV-". '?' stands for no tally, and '-' for whatever is none of the
    // three.
    QString strips() {
        QString out;
        for (int n = 1; n <= kCameraCount; ++n) {
            const TallyLamp l = main->tallyLamps()->strip(n);
            out += l == TallyLamp::Programme ? 'P'
                   : l == TallyLamp::Preview ? 'V'
                   : l == TallyLamp::NoTally ? '?'
                                             : '-';
        }
        return out;
    }
    // Waits until the traffic caused by the switch is over, so that a count of answers taken next
    // does not include it.
    void choose(int camera) {
        UiRig::click(main.get(), QStringLiteral("CamSel(%1)").arg(camera));
        QVERIFY(waitIdle());
    }
    // Tests compare this count before and after an action to see whether anything reached the
    // camera. -1 means the simulator has no camera with that id.
    qint64 answers(int camera) const {
        // The camera points into the state read here: keep the state while it is used.
        const test::CamSimState state = sim.state();
        const auto c = state.cameraById(QStringLiteral("  %1").arg(camera).toLatin1());
        return c ? c->count(QStringLiteral("answers")) : -1;
    }
    // Keeps only the guard's own questions; boxes on other matters do not count.
    QStringList questions() const { return prompter->texts().filter(QStringLiteral("ON AIR")); }
};

// tsl-umd-v5 in Node, fed one display per line.
struct NpmSender {
    QProcess node;
    QString wire;
    quint16 port = 0;
    // Packets handed to Node so far. The tests compare it with the listener's accepted or refused
    // counter to know that all have arrived.
    int sent = 0;

    // Returns an empty string when the sender can run, otherwise the reason to give to QSKIP.
    static QString missing() {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            return QStringLiteral("cannot run here: node is not installed");
        if (!QFile::exists(QStringLiteral(TALLY_SENDER_DIR "/node_modules/tsl-umd-v5/index.js")))
            return QStringLiteral(
                "cannot run here: tsl-umd-v5 is not installed (scripts/test installs it)");
        return QString();
    }
    bool start(const QString& w, quint16 p) {
        wire = w;
        port = p;
        node.setWorkingDirectory(QStringLiteral(TALLY_SENDER_DIR));
        // Node's errors go straight to the test's output, while its standard output stays on the
        // pipe, where start() waits for "ready".
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        node.start(QStringLiteral("node"), {QStringLiteral("sender.js")});
        // A started process is not enough: the script must have printed "ready" before cut()
        // writes to it.
        return node.waitForStarted(5000) &&
               QTest::qWaitFor([this] { return node.canReadLine(); }, 10000) &&
               node.readLine().trimmed() == "ready";
    }
    ~NpmSender() {
        // End of input is the script's signal to finish by itself. Only if it has not done so
        // within 3 seconds is it killed, and the last wait collects it before the QProcess is
        // destroyed.
        node.closeWriteChannel();
        if (!node.waitForFinished(3000))
            node.kill();
        node.waitForFinished(1000);
    }
    // One packet per camera: programme red on the right lamp, preview green on the left.
    void cut(int programme, int preview) {
        for (int c = 1; c <= kCameraCount; ++c) {
            const int rh = c == programme ? 1 : 0;
            const int lh = c == preview ? 2 : 0;
            node.write(QStringLiteral("%1 127.0.0.1 %2 0 %3 %4 %5 CAM %3\n")
                           .arg(wire)
                           .arg(port)
                           .arg(c)
                           .arg(rh)
                           .arg(lh)
                           .toLatin1());
        }
        sent += kCameraCount;
    }
};

}  // namespace

class TestTallyE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void npm5_lampsFollowTheCuts_data();
    void npm5_lampsFollowTheCuts();
    void simulator31_lampsFollowTheCuts();
    void guard_asksForBarAndAutoBlackOnTheLiveCameraOnly();
    void paintDrag_onTheLiveCamera_isNeverHeld();
    void remoteAutoBlack_onAirUnlessForced();
    void silence_showsNoTally();
    void senderNotAllowed_changesNothing();
};

// Global data, which code run by any test can fetch, the rig's included. With its single row each
// test runs once for each of its own rows.
void TestTallyE2e::initTestCase_data() {
    QTest::addColumn<bool>("paceByTick");
    QTest::newRow("on completion") << false;
}

// The two columns must agree: `protocol` sets up the panel's listener and `wire` tells the Node
// script how to send.
void TestTallyE2e::npm5_lampsFollowTheCuts_data() {
    QTest::addColumn<TallyProtocol>("protocol");
    QTest::addColumn<QString>("wire");
    QTest::newRow("UDP") << TallyProtocol::Umd5Udp << "udp";
    QTest::newRow("TCP") << TallyProtocol::Umd5Tcp << "tcp";
}

// The figure printed is from the line handed to Node to the lamps being set: Node's own time
// included, so the panel's share is smaller still. Its goal is 50 ms.
void TestTallyE2e::npm5_lampsFollowTheCuts() {
    if (const QString why = NpmSender::missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(TallyProtocol, protocol);
    QFETCH(QString, wire);
    TallyRig rig;
    QVERIFY(rig.startPanel(protocol));
    NpmSender mixer;
    QVERIFY(mixer.start(wire, rig.s->tally.port()));
    QElapsedTimer clock;
    qint64 lastChange = 0;
    // Each change overwrites the last, so after a cut this holds the time of its final lamp
    // change, free of the polling interval of QTRY_COMPARE.
    connect(&rig.s->tally, &TallyService::changed, this,
            [&] { lastChange = clock.nsecsElapsed(); });
    // Neighbouring rows must differ in their strips: if a cut left the lamps as they were, the
    // wait would succeed at once on the old ones.
    const struct {
        int programme, preview;
        const char* strips;
    } cuts[] = {{1, 2, "PV-"}, {2, 3, "-PV"}, {3, 1, "V-P"}, {1, 2, "PV-"},
                {2, 1, "VP-"}, {3, 2, "-VP"}, {1, 3, "P-V"}, {2, 3, "-PV"}};
    QList<double> ms;
    for (const auto& c : cuts) {
        clock.restart();
        lastChange = 0;
        mixer.cut(c.programme, c.preview);
        QTRY_COMPARE(rig.strips(), QString::fromLatin1(c.strips));
        // A cut's last packet may change no lamp: every packet is in before the next cut.
        QTRY_COMPARE(rig.s->tally.counters().accepted, mixer.sent);
        // Nanoseconds to milliseconds.
        ms << lastChange / 1e6;
    }
    QCOMPARE(rig.s->tally.counters().malformed, 0);
    // Sorted so that the middle and the last entry can be read off: with 8 cuts, index 4 is the
    // upper of the two middle values. The figures are printed only; a slow run does not fail the
    // test.
    std::sort(ms.begin(), ms.end());
    qInfo("tally %s: lamps followed %d cuts, median %.1f ms, slowest %.1f ms (goal 50 ms)",
          qPrintable(wire), int(ms.size()), ms[ms.size() / 2], ms.last());
}

void TestTallyE2e::simulator31_lampsFollowTheCuts() {
    TallyRig rig;
    // The simulator needs the listener's port before it starts: the panel's tally first.
    QUdpSocket probe;
    // Binding to port 0 makes the system pick a free port. The probe is closed straight away so
    // that the listener can take the same number.
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QVERIFY(rig.startPanel(
        TallyProtocol::Umd31,
        {"--tally-to", QStringLiteral("127.0.0.1:%1").arg(port), "--tally-protocol", "tsl3.1",
         "--tally-script", "1/2@0,2/3@300,3/1@600;900", "--tally-refresh", "100"},
        [port](TallyConfig& c) { c.port = port; }));
    // The first three strips are the script's cuts 1/2, 2/3 and 3/1; the fourth, equal to the
    // first, shows that the script has started again.
    for (const char* strips : {"PV-", "-PV", "V-P", "PV-"})
        QTRY_COMPARE(rig.strips(), QString::fromLatin1(strips));
    QCOMPARE(rig.s->tally.counters().malformed, 0);
}

void TestTallyE2e::guard_asksForBarAndAutoBlackOnTheLiveCameraOnly() {
    TallyRig rig;
    QVERIFY(rig.startPanel(TallyProtocol::Umd5Udp));
    // Handed directly to the service, so the test needs neither a sender nor a wait for a socket.
    rig.s->tally.takeDatagram(test::Umd5Packet(0, {{2, test::kRightRed}}), QHostAddress::LocalHost);
    rig.choose(2);
    const qint64 answersBefore = rig.answers(2);
    // One answer for each question expected, in order: the bars first, then AUTO BLACK.
    rig.prompter->answers << Prompter::Cancel << Prompter::Cancel;
    UiRig::click(rig.main.get(), QStringLiteral("BarcamSel(1)"));
    UiRig::click(rig.main.get(), QStringLiteral("AutoBlack"));
    QCOMPARE(rig.questions(),
             (QStringList{"Camera 2 is ON AIR: put colour bars on its output (BAR)?",
                          "Camera 2 is ON AIR: run AUTO BLACK (it closes the iris)?"}));
    QVERIFY(rig.waitIdle());
    // The lowest bit is the one that turns to 1 for camera 3 below, where the bars do go through.
    QCOMPARE(rig.sim.state().cameraById("  2")->bits(0x20, 0x08) & 1, 0);
    // No further answer means that neither cancelled command was sent to the camera.
    QCOMPARE(rig.answers(2), answersBefore);

    // Camera 3 is not on air: neither is asked, and both reach it.
    rig.choose(3);
    const qint64 answers3 = rig.answers(3);
    UiRig::click(rig.main.get(), QStringLiteral("BarcamSel(1)"));
    UiRig::click(rig.main.get(), QStringLiteral("AutoBlack"));
    // The list keeps the two questions from camera 2, so an unchanged size means that nothing was
    // asked for camera 3.
    QCOMPARE(rig.questions().size(), 2);
    QVERIFY(QTest::qWaitFor([&] { return rig.answers(3) > answers3; }, 5000));
    QCOMPARE(rig.sim.state().cameraById("  3")->bits(0x20, 0x08) & 1, 1);
}

void TestTallyE2e::paintDrag_onTheLiveCamera_isNeverHeld() {
    TallyRig rig;
    // Runs with the guard on Block instead of asking, so a guard that wrongly covered painting
    // would show as a held value.
    QVERIFY(rig.startPanel(TallyProtocol::Umd5Udp, {},
                           [](TallyConfig& c) { c.guard = GuardMode::Block; }));
    // Camera 1, the chosen one, on air.
    rig.s->tally.takeDatagram(test::Umd5Packet(0, {{1, test::kRightRed}}), QHostAddress::LocalHost);
    auto* bar = rig.main->findChild<QScrollBar*>(QStringLiteral("VScroll4"));
    const QPoint from = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    // Fifteen steps of 2 pixels upwards. The short wait after each lets the event loop run, so
    // frames can go out during the drag and not just after it.
    for (int dy = 2; dy <= 30; dy += 2) {
        QTest::mouseMove(bar, from - QPoint(0, dy));
        QTest::qWait(5);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 30));
    // Makes sure that the drag moved the gain; otherwise the comparison below could pass with 0 on
    // both sides.
    QVERIFY(rig.work(Scene::RedGain) > 0);
    QVERIFY(rig.waitIdle());
    // The gain is the high byte of the word, read as signed: 0x0C00 gives 12 and 0xEC00 gives -20.
    QCOMPARE(qint16(qint8(rig.sim.state().cameraById("  1")->word(0x18) >> 8)),
             rig.work(Scene::RedGain));
    // No box and no status message: the guard neither asked nor reported a refusal.
    QVERIFY(rig.prompter->boxes.isEmpty());
    QCOMPARE(rig.main->statusBar()->currentMessage(), QString());
}

void TestTallyE2e::remoteAutoBlack_onAirUnlessForced() {
    TallyRig rig;
    QVERIFY(rig.startPanel(TallyProtocol::Umd5Udp));
    rig.s->tally.takeDatagram(test::Umd5Packet(0, {{1, test::kRightRed}}), QHostAddress::LocalHost);
    WsClient client;
    QVERIFY(client.open(rig.host->webSocket()->port()));
    const QJsonObject got = client.request({{"op", "get"}, {"camera", 1}, {"names", QJsonArray{}}});
    QCOMPARE(got.value("result").toObject().value("tally").toString(), QStringLiteral("programme"));
    const qint64 before = rig.answers(1);
    const QJsonObject held = client.request({{"op", "auto.black"}, {"camera", 1}});
    QCOMPARE(WsClient::code(held), QStringLiteral("on_air"));
    QVERIFY(rig.waitIdle());
    // The link is idle and the count unchanged, so the refused command never reached the camera;
    // the empty box list below shows that the operator was not asked on the client's behalf.
    QCOMPARE(rig.answers(1), before);
    QVERIFY(rig.prompter->boxes.isEmpty());
    const QJsonObject forced =
        client.request({{"op", "auto.black"}, {"camera", 1}, {"force", true}});
    QVERIFY2(forced.contains("result"), qPrintable(QJsonDocument(forced).toJson()));
    QVERIFY(QTest::qWaitFor([&] { return rig.answers(1) > before; }, 5000));
}

void TestTallyE2e::silence_showsNoTally() {
    TallyRig rig;
    QVERIFY(rig.startPanel(TallyProtocol::Umd5Udp, {}, [](TallyConfig& c) { c.silenceMs = 300; }));
    WsClient client;
    QVERIFY(client.open(rig.host->webSocket()->port()));
    // Subscribed before the packet is sent, so that the change to programme cannot be missed.
    QVERIFY(
        client.request({{"op", "subscribe"}, {"events", QJsonArray{"tally"}}}).contains("result"));
    QUdpSocket mixer;
    // Sent once and not repeated, so the 300 ms of silence run from this packet; "PV-" has to be
    // seen before they are over.
    mixer.writeDatagram(test::Umd5Packet(0, {{1, test::kRightRed}, {2, test::kRightGreen}}),
                        QHostAddress::LocalHost, rig.s->tally.port());
    QTRY_COMPARE(rig.strips(), QStringLiteral("PV-"));
    QCOMPARE(client.nextEvent("tally").value("cameras").toObject().value("1").toString(),
             QStringLiteral("programme"));
    QTRY_COMPARE(rig.strips(), QStringLiteral("???"));
    QCOMPARE(rig.main->tallyLamps()->statusText(), QStringLiteral("no tally"));
    QCOMPARE(client.nextEvent("tally").value("cameras").toObject().value("1").toString(),
             QStringLiteral("no_tally"));
}

void TestTallyE2e::senderNotAllowed_changesNothing() {
    if (const QString why = NpmSender::missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TallyRig rig;
    QVERIFY(rig.startPanel(TallyProtocol::Umd5Udp, {}, [](TallyConfig& c) {
        // Listens on every interface, while the only address allowed is one reserved for
        // documentation, so the sender on the loopback is not on the list.
        c.listenAddress = QStringLiteral("0.0.0.0");
        c.allowList = {QStringLiteral("192.0.2.7")};
    }));
    NpmSender mixer;
    QVERIFY(mixer.start(QStringLiteral("udp"), rig.s->tally.port()));
    mixer.cut(2, 1);
    // Waiting for the refusals proves that the packets did arrive; without it, unchanged lamps
    // could just mean that nothing had come yet.
    QTRY_COMPARE(rig.s->tally.counters().refused, mixer.sent);
    QCOMPARE(rig.strips(), QStringLiteral("???"));
    QCOMPARE(rig.s->tally.counters().lastRefused, QStringLiteral("127.0.0.1"));
    // Put on the list, the same sender is heard.
    Preferences prefs = rig.s->preferences();
    prefs.tally.allowList << QStringLiteral("127.0.0.1");
    // The stored preference may still be 0, which would let the system choose another port, while
    // the sender goes on using the one it was given at its start.
    prefs.tally.port = rig.s->tally.port();
    rig.s->setPreferences(prefs);
    mixer.cut(2, 1);
    QTRY_COMPARE(rig.strips(), QStringLiteral("VP-"));
}

QTEST_MAIN(TestTallyE2e)
#include "test_tally_e2e.moc"
