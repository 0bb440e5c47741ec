// The control API on the running panel: real WebSocket clients, the distribution's oscsend and
// oscdump, the panel's windows, link and port layer, and orvex-camsim on a pseudo-terminal.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

#include "E2eRig.h"
#include "OscDump.h"
#include "WsClient.h"
#include "api/ApiHost.h"
#include "api/OscCodec.h"
#include "support/TallyPackets.h"

#include <QTcpServer>
#include <csignal>
#include <functional>

using namespace orvex;
using orvex::test::E2eRig;
using orvex::test::WsClient;

namespace {

// The panel of E2eRig with its control API on free loopback ports.
struct ApiRig : E2eRig {
    std::unique_ptr<api::ApiHost> host;
    quint16 oscReplyPort = 0;

    bool startApi(const QByteArray& ini = QByteArray(), const QStringList& simOptions = {}) {
        if (!start(ini, simOptions))
            return false;
        host = std::make_unique<api::ApiHost>(*s, dir.filePath(QStringLiteral("api-tokens")));
        Preferences prefs = s->preferences();
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        prefs.apiOscReplyPort = oscReplyPort;
        return host->apply(prefs).isEmpty() && host->webSocket() && host->osc();
    }
    quint16 wsPort() const { return host->webSocket()->port(); }

    // oscsend to the panel; its arguments after the address.
    bool oscsend(const QString& address, const QStringList& typesAndValues = {}) {
        QProcess p;
        p.start(QStringLiteral("oscsend"),
                QStringList{QStringLiteral("127.0.0.1"), QString::number(host->osc()->port()),
                            address} +
                    typesAndValues);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
};

QJsonObject request(const char* op, QJsonObject body = {}) {
    body.insert(QStringLiteral("op"), QLatin1String(op));
    return body;
}

QJsonObject setRequest(const QString& name, const QJsonValue& value) {
    return request("set", {{QStringLiteral("values"), QJsonObject{{name, value}}}});
}



// Red gain's register as the simulator holds it: the value byte, then 00h.
int redGainWord(int v) {
    return (v & 0xFF) << 8;
}


// One message as docs/api.md shows it: JSON on one line, ", " and ": " between, the keys that
// say what a message is first ("id", "op", "event", "name", "code"), the others in order; times shown as one
// fixed time, since they are the only part of the answers that differs from run to run.
QString DocJson(const QJsonValue& v) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        QStringList keys;
        for (const char* first : {"id", "op", "event", "name", "code"})
            if (o.contains(QLatin1String(first)))
                keys << QLatin1String(first);
        for (const QString& k : o.keys())
            if (!keys.contains(k))
                keys << k;
        QStringList parts;
        for (const QString& k : keys)
            parts << DocJson(k) + QStringLiteral(": ") + DocJson(o.value(k));
        return '{' + parts.join(QStringLiteral(", ")) + '}';
    }
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray())
            parts << DocJson(e);
        return '[' + parts.join(QStringLiteral(", ")) + ']';
    }
    QString scalar = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    scalar = scalar.mid(1, scalar.size() - 2);
    static const QRegularExpression time(
        QStringLiteral(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")"));
    return scalar.replace(time, QStringLiteral("\"2026-12-22T18:22:05.250Z\""));
}

// The document with the code block after "<!-- example: NAME -->" holding these lines; false
// when the document has no such block.
bool WithExample(QString& doc, const QString& name, const QStringList& lines) {
    const QString marker = QStringLiteral("<!-- example: %1 -->\n").arg(name);
    const int at = doc.indexOf(marker);
    if (at < 0)
        return false;
    const int open = doc.indexOf(QLatin1Char('\n'), at + marker.size());  // the fence's line
    const int close = doc.indexOf(QStringLiteral("\n```"), open);
    if (open < 0 || close < 0)
        return false;
    doc.replace(open + 1, close - open, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return true;
}

// docs/api.md must hold these examples as they are; ORVX_UPDATE_DOCS=1 writes them in.
void CheckExamples(const QMap<QString, QStringList>& examples) {
    QFile file(QStringLiteral(ORVX_SOURCE_DIR "/docs/api.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString current = QString::fromUtf8(file.readAll());
    file.close();
    QString wanted = current;
    for (auto e = examples.cbegin(); e != examples.cend(); ++e)
        QVERIFY2(WithExample(wanted, e.key(), e.value()), qPrintable(e.key()));
    if (wanted != current && qEnvironmentVariableIsSet("ORVX_UPDATE_DOCS")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(wanted.toUtf8());
        return;
    }
    if (wanted != current) {
        // Say which lines differ, so a failure on another machine can be read.
        const QStringList was = current.split(QLatin1Char('\n'));
        const QStringList now = wanted.split(QLatin1Char('\n'));
        for (const QString& line : now)
            if (!was.contains(line))
                qWarning("the panel answers: %s", qPrintable(line));
        for (const QString& line : was)
            if (!now.contains(line))
                qWarning("the document says: %s", qPrintable(line));
    }
    QVERIFY2(wanted == current, "docs/api.md's examples are not what the panel answers: run "
                                "test_api_e2e with ORVX_UPDATE_DOCS=1");
}
}  // namespace

class TestApiE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("oscdump")).isEmpty())
            QFAIL("oscsend and oscdump (liblo-tools) are needed; scripts/deps.sh installs them");
    }
    void initTestCase_data() {
        QTest::addColumn<bool>("paceByTick");
        QTest::newRow("sent on completion") << false;
    }

    void webSocketSet_reachesTheCamerasRegister_andSubscribersSeeItAsRemote() {
        ApiRig rig;
        QVERIFY(rig.startApi());
        WsClient watcher, control;
        QVERIFY(watcher.open(rig.wsPort()));
        QVERIFY(control.open(rig.wsPort()));
        QVERIFY(watcher.request(request("subscribe")).contains("result"));

        const QJsonObject reply = control.request(request(
            "set",
            {{"values", QJsonObject{{"paint.red_gain", -20}, {"white_balance.mode", "memory"}}}}));
        QVERIFY2(reply.contains("result"), QJsonDocument(reply).toJson().constData());
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(-20));
        QCOMPARE(rig.work(Scene::RedGain), qint16(-20));
        QCOMPARE(rig.work(Scene::WhiteBal), qint16(1));
        // As a window's change: the edit mark shows.
        QVERIFY(rig.s->parameters.editMark());

        QStringList seen;
        for (QJsonObject e = watcher.nextEvent("changed"); !e.isEmpty();
             e = watcher.nextEvent("changed")) {
            QCOMPARE(e.value("origin").toString(), QStringLiteral("remote"));
            seen << e.value("name").toString() + '=' + e.value("value").toVariant().toString();
            if (seen.size() == 2)
                break;
        }
        seen.sort();
        QCOMPARE(seen, (QStringList{"paint.red_gain=-20", "white_balance.mode=memory"}));
        // The link's state came too, and the queue emptied again.
        QJsonObject link;
        for (QJsonObject e = watcher.nextEvent("link"); !e.isEmpty(); e = watcher.nextEvent("link"))
            link = e;
        QCOMPARE(link.value("online").toBool(), true);
        QCOMPARE(link.value("queue").toInt(), 0);

        // A refused value changes nothing and sends nothing.
        const qint64 writes = rig.camera().count("frames");
        QCOMPARE(WsClient::code(control.request(setRequest("paint.red_gain", 300))),
                 QStringLiteral("out_of_range"));
        QCOMPARE(WsClient::code(control.request(setRequest("lens.iris_speed", 2))),
                 QStringLiteral("not_available"));  // a VIDEO lens has no iris speed
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().count("frames"), writes);
        QCOMPARE(rig.work(Scene::RedGain), qint16(-20));
    }

    void oscsend_setsAndAsks_againstTheRealBackend() {
        ApiRig rig;
        const quint16 dumpPort = test::FreeUdpPort();
        rig.oscReplyPort = dumpPort;
        QVERIFY(rig.startApi());
        test::OscDump dump(dumpPort);
        QVERIFY(rig.oscsend("/orvex/0/paint/red_gain", {"i", "35"}));
        QVERIFY(rig.oscsend("/orvex/0/detail/level", {"s", "low"}));
        QVERIFY(rig.oscsend("/orvex/0/id/title", {"s", "STUDIO 2"}));
        // Each datagram is taken when the panel's loop reads it, after oscsend has ended.
        QTRY_COMPARE(rig.s->table.cameraTitles[0], QStringLiteral("STUDIO 2    "));
        QCOMPARE(rig.work(Scene::DtlSw), qint16(1));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(35));
        QCOMPARE(rig.camera().title, QByteArray("STUDIO 2    "));

        QVERIFY(rig.oscsend("/orvex/0/paint/red_gain"));
        QCOMPARE(dump.next(), QStringLiteral("/orvex/0/paint/red_gain i 35"));
        QVERIFY(rig.oscsend("/orvex/0/paint/red_gain", {"i", "999"}));
        QVERIFY(dump.next().startsWith("/orvex/error sss \"out_of_range\""));
        QCOMPARE(rig.work(Scene::RedGain), qint16(35));

        // A bulk operation is off over OSC unless turned on; then its /confirm message runs
        // it: the whole table goes to the camera.
        const qint64 writes = rig.camera().count("writes");
        QVERIFY(rig.oscsend("/orvex/0/block/write", {"i", "1"}));
        QVERIFY(dump.next().startsWith("/orvex/error sss \"not_allowed\""));
        Preferences prefs = rig.s->preferences();
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = 0;
        prefs.apiOscReplyPort = dumpPort;
        prefs.apiOscBulkOperations = true;
        QCOMPARE(rig.host->apply(prefs), QStringList());
        QVERIFY(rig.oscsend("/orvex/0/block/write", {"i", "1"}));
        QCOMPARE(dump.next(),
                 QStringLiteral("/orvex/confirm si \"/orvex/0/block/write/confirm\" 3"));
        QCOMPARE(rig.s->link.queueLength(), 0);
        QVERIFY(rig.oscsend("/orvex/0/block/write/confirm", {"i", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return rig.s->link.queueLength() > 0; }, 3000));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().count("writes"), writes + 36);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // A hub's motor fader follows the operator: subscribed over OSC, it hears the bar's value,
    // as an integer or, asked so, as a fader float over the limits in force.
    void oscSubscriber_followsTheOperator() {
        ApiRig rig;
        const quint16 dumpPort = test::FreeUdpPort();
        rig.oscReplyPort = dumpPort;
        QVERIFY(rig.startApi());
        QVERIFY(rig.waitIdle());
        test::OscDump dump(dumpPort);
        // The link's pushes come between, as frames go out and are acknowledged.
        const auto next = [&] {
            QString line = dump.next();
            while (line.startsWith("/orvex/link "))
                line = dump.next();
            return line;
        };
        QVERIFY(rig.oscsend("/orvex/subscribe", {"i", "10"}));
        QCOMPARE(next(), QStringLiteral("/orvex/subscribed i 10"));
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(-64);
        QCOMPARE(next(), QStringLiteral("/orvex/0/paint/red_gain i -64"));
        QVERIFY(rig.oscsend("/orvex/subscribe", {"is", "10", "fader"}));
        QCOMPARE(next(), QStringLiteral("/orvex/subscribed i 10"));
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(127);
        QCOMPARE(next(), QStringLiteral("/orvex/0/paint/red_gain/fader f 1.000000"));
        // And the fader moves the bar.
        QVERIFY(rig.oscsend("/orvex/0/paint/red_gain/fader", {"f", "0"}));
        QTRY_COMPARE(rig.main->findChild<QScrollBar*>("VScroll4")->value(), -128);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(-128));
    }

    // A client of another make (Python's websockets) speaks the protocol as documented: info,
    // a subscription to chosen kinds, a set and its one push.
    void pythonClient_getsInfoAndItsOnePush() {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {"-c", "import websockets"}) != 0)
            QSKIP("Debian's python3-websockets is missing (scripts/deps.sh installs it)");
        ApiRig rig;
        QVERIFY(rig.startApi());
        QVERIFY(rig.waitIdle());
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(python, {QStringLiteral(ORVX_SOURCE_DIR "/tests/e2e/ws_client.py"),
                              QString::number(rig.wsPort())});
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(client.exitCode(), 0);
        QList<QJsonObject> lines;
        for (const QByteArray& l : client.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                lines << QJsonDocument::fromJson(l).object();
        QVERIFY(lines.size() >= 4);
        const QJsonObject info = lines[0].value("result").toObject();
        QCOMPARE(info.value("api"), QJsonValue(1));
        QCOMPARE(info.value("controlMode"), QJsonValue("two_way"));
        QCOMPARE(info.value("cameras").toArray(), (QJsonArray{QJsonObject{{"camera", 0}}}));
        QCOMPARE(lines[1].value("result").toObject().value("events"), QJsonValue(QJsonArray{"changed"}));
        QJsonObject pushed;
        for (const QJsonObject& l : lines)
            if (l.value("event") == QJsonValue("changed"))
                pushed = l;
        QCOMPARE(pushed.value("name"), QJsonValue("paint.red_gain"));
        QCOMPARE(pushed.value("value"), QJsonValue(12));
        QCOMPARE(pushed.value("text"), QJsonValue("12"));
        QCOMPARE(pushed.value("origin"), QJsonValue("remote"));
        // Only the kind it chose: no state or link pushes came.
        for (const QJsonObject& l : lines)
            QVERIFY(!l.contains("event") || l.value("event") == QJsonValue("changed"));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(12));

        // docs/api.md's script, as a reader copies it, on this panel's port.
        QFile doc(QStringLiteral(ORVX_SOURCE_DIR "/docs/api.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(doc.readAll());
        const int start = text.indexOf(QLatin1String("```python\n"));
        const int end = text.indexOf(QLatin1String("```"), start + 10);
        QVERIFY(start >= 0 && end > start);
        QString script = text.mid(start + 10, end - start - 10);
        QVERIFY(script.contains(QLatin1String("ws://127.0.0.1:9460/")));
        script.replace(QLatin1String(":9460/"), QStringLiteral(":%1/").arg(rig.wsPort()));
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(python, {QStringLiteral("-c"), script});
        // The panel runs in this process: wait in its event loop.
        QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(reader.exitCode(), 0);
        const QJsonObject reply = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(reply.value("result").toObject().value("applied"), QJsonValue(QJsonArray{"paint.red_gain"}));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(40));
    }

    // Without "confirm": true (OSC: an argument of 0) a bulk operation does nothing at all.
    void bulkOperations_withoutConfirm_doNothing_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("osc");
        QTest::newRow("block.read") << "block.read"
                                    << "/orvex/0/block/read";
        QTest::newRow("block.write") << "block.write"
                                     << "/orvex/0/block/write";
        QTest::newRow("eeprom.store") << "eeprom.store"
                                      << "/orvex/0/eeprom/store";
        QTest::newRow("file.save") << "file.save"
                                   << "/orvex/0/file/save";
        QTest::newRow("file.load") << "file.load"
                                   << "/orvex/0/file/load";
        QTest::newRow("scene.store") << "scene.store"
                                     << "/orvex/0/scene/store/2";
    }
    void bulkOperations_withoutConfirm_doNothing() {
        QFETCH(QString, op);
        QFETCH(QString, osc);
        ApiRig rig;
        QVERIFY(rig.startApi());
        QVERIFY(rig.waitIdle());
        const QString dat = rig.dir.filePath("ORVX.DAT");
        const qint64 frames = rig.camera().count("frames");
        const ParamTable before = rig.s->table;
        rig.s->table.work(Scene::RedGain, 0) = 9;  // an edit a load or store would overwrite
        WsClient client;
        QVERIFY(client.open(rig.wsPort()));
        QJsonObject r{{"op", op}};
        if (op.startsWith("scene."))
            r.insert("scene", 2);
        QCOMPARE(WsClient::code(client.request(r)), QStringLiteral("not_confirmed"));
        r.insert("confirm", false);
        QCOMPARE(WsClient::code(client.request(r)), QStringLiteral("not_confirmed"));
        QVERIFY(rig.oscsend(osc, {"i", "0"}));
        QTest::qWait(300);
        QCOMPARE(rig.s->link.queueLength(), 0);
        QCOMPARE(rig.camera().count("frames"), frames);
        QVERIFY(!QFile::exists(dat));
        QCOMPARE(rig.s->table.work(Scene::RedGain, 0), qint16(9));
        QCOMPARE(rig.s->table.at(Scene::RedGain, 0, 2), before.at(Scene::RedGain, 0, 2));
        QVERIFY(rig.prompter->boxes.isEmpty());

        // Confirmed, it runs, and still without a box on the operator's screen.
        if (op == "file.load")
            QVERIFY(rig.s->SaveDataFile());
        r.insert("confirm", true);
        const QJsonObject done = client.request(r);
        QVERIFY2(done.contains("result"), QJsonDocument(done).toJson().constData());
        QVERIFY(rig.prompter->boxes.isEmpty());
        QVERIFY(rig.waitIdle());
        if (op == "block.read" || op == "block.write" || op == "eeprom.store")
            QVERIFY(rig.camera().count("frames") > frames);
        if (op == "file.save")
            QVERIFY(QFile::exists(dat));
        if (op == "scene.store")
            QCOMPARE(rig.s->table.at(Scene::RedGain, 0, 2), qint16(9));
    }

    // A fader on a control surface: 200 values a second for two seconds. The link merges each
    // value into the unsent write at the queue's tail, as for a dragged bar, so the queue stays
    // at the frame on the line and one waiting behind it, and the camera ends on the last value.
    void fader_200PerSecond_cameraFollowsWithoutBacklog() {
        ApiRig rig;
        QVERIFY(rig.startApi());
        QVERIFY(rig.waitIdle());
        WsClient fader;
        QVERIFY(fader.open(rig.wsPort()));
        int largestQueue = 0;
        int merged = 0;
        connect(rig.s.get(), &Session::linkExchange, this, [&](const LinkExchange& step) {
            largestQueue = std::max(largestQueue, rig.s->link.queueLength());
            merged += step.kind == LinkExchange::Merged;
        });
        constexpr int kSets = 400;
        int sent = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            const int v = sent == kSets - 1 ? 77 : (sent * 7) % 200 - 100;
            fader.socket.sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonObject{{"id", sent},
                                          {"op", "set"},
                                          {"values", QJsonObject{{"paint.red_gain", v}}}})
                    .toJson(QJsonDocument::Compact)));
            if (++sent == kSets)
                tick.stop();
        });
        tick.start(5);
        // The event loop as the program runs it: a wait that sleeps between polls would hold
        // the fader's 5 ms back to the poll's pace.
        QVERIFY(rig.runUntil([&] { return sent == kSets; }, 10000));
        QVERIFY(rig.runUntil([&] { return fader.inbox.size() >= kSets; }, 5000));
        for (const QJsonObject& reply : fader.inbox)
            QVERIFY2(reply.contains("result"), QJsonDocument(reply).toJson().constData());
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.camera().word(0x18), redGainWord(77));
        QCOMPARE(rig.work(Scene::RedGain), qint16(77));
        QVERIFY2(largestQueue <= 2, qPrintable(QString::number(largestQueue)));
        QVERIFY(merged > 0);
    }

    // The line goes on while one of the link's boxes is open: a remote set meanwhile is stored,
    // queued and sent, and its own time-out counts in the same box.
    void remoteSet_whileTheLinksBoxIsOpen_isQueuedNotLost() {
        ApiRig rig;
        QVERIFY(rig.startApi(QByteArray(), {"--mute-after", "1"}));
        WsClient client;
        QVERIFY(client.open(rig.wsPort()));
        // The first is acknowledged; the camera is silent from then on, so the second gets
        // "No Acknowledge".
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(1);
        rig.main->findChild<QScrollBar*>("VScroll6")->setValue(3);
        QVERIFY(QTest::qWaitFor([&] { return !rig.s->linkBoxes.open().isEmpty(); }, 5000));
        const QJsonObject during = client.request(setRequest("paint.blue_gain", 5));
        QVERIFY2(during.contains("result"), QJsonDocument(during).toJson().constData());
        QCOMPARE(rig.work(Scene::BlueGain), qint16(5));
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.main->sendMonitor()->label()->text().startsWith("02 04 30 1A 05 "); },
            5000));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.s->linkBoxes.texts(), QStringList{"No Acknowledge (2)"});
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // A remote set while a confirmed block read is under way waits behind the read's requests
    // and reaches the camera after them.
    void remoteSet_duringABlockRead_reachesTheCamera() {
        ApiRig rig;
        QVERIFY(rig.startApi());
        QVERIFY(rig.waitIdle());
        WsClient client;
        QVERIFY(client.open(rig.wsPort()));
        QVERIFY(client.request(request("block.read", {{"confirm", true}})).contains("result"));
        QVERIFY(rig.s->link.queueLength() > 20);
        QVERIFY(client.request(setRequest("paint.red_gain", 44)).contains("result"));
        QVERIFY(rig.waitIdle(30000));
        QCOMPARE(rig.camera().word(0x18), redGainWord(44));
        // The read's answer of the register came while the set was queued: the panel keeps 44.
        QCOMPARE(rig.s->table.work(Scene::RedGain, rig.s->currentCamera), 44);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // Whoever starts them, operations that take time are pushed as results: an automatic
    // set-up's "doing" and its answer, a block's start, progress and end with its counts, and
    // a store in the camera's EEPROM.
    void operationResults_arePushedFromStartToEnd() {
        ApiRig rig;
        QVERIFY(rig.startApi(QByteArray(), {"--auto-delay", "50", "--auto-result", "black=17"}));
        QVERIFY(rig.waitIdle());
        WsClient client;
        QVERIFY(client.open(rig.wsPort()));
        QVERIFY(client.request(request("subscribe", {{"events", QJsonArray{"result"}}}))
                    .contains("result"));
        auto next = [&] {
            const QJsonObject e = client.nextEvent("result");
            return e.value("operation").toString() + ' ' + e.value("stage").toString() +
                   (e.contains("total")
                        ? QStringLiteral(" %1/%2 failed %3")
                              .arg(e.value("done").toInt())
                              .arg(e.value("total").toInt())
                              .arg(e.value("failed").toInt())
                        : QString()) +
                   (e.contains("text") ? ' ' + e.value("text").toString() : QString());
        };
        // The operator's button and a remote request alike.
        rig.main->startAutoWhite();
        QCOMPARE(next(), QStringLiteral("auto.white doing"));
        QCOMPARE(next(), QStringLiteral("auto.white done OK : COLOR TEMP.=3200K"));
        QVERIFY(client.request(request("auto.black")).contains("result"));
        QCOMPARE(next(), QStringLiteral("auto.black doing"));
        QCOMPARE(next(), QStringLiteral("auto.black failed NG : IRIS is not Closed"));

        QVERIFY(client.request(request("block.read", {{"confirm", true}})).contains("result"));
        QCOMPARE(next(), QStringLiteral("block.read doing 0/32 failed 0"));
        QString last;
        int steps = 0;
        for (last = next(); last.startsWith("block.read progress"); last = next())
            ++steps;
        QCOMPARE(last, QStringLiteral("block.read done 32/32 failed 0"));
        QVERIFY2(steps >= 2 && steps <= 31, qPrintable(QString::number(steps)));

        QVERIFY(client.request(request("eeprom.store", {{"confirm", true}})).contains("result"));
        QCOMPARE(next(), QStringLiteral("eeprom.store doing 0/1 failed 0"));
        QCOMPARE(next(), QStringLiteral("eeprom.store done 1/1 failed 0"));

        // Cancelled by the operator part way.
        QVERIFY(client.request(request("block.write", {{"confirm", true}})).contains("result"));
        QCOMPARE(next(), QStringLiteral("block.write doing 0/36 failed 0"));
        rig.s->blocks.cancelAll();
        for (last = next(); last.startsWith("block.write progress"); last = next()) {
        }
        QVERIFY2(last.startsWith("block.write cancelled "), qPrintable(last));
    }

    // docs/api.md's examples are what the panel answers: the requests below go to the running
    // panel against the simulator, and the document must show their replies and pushes as they
    // come (ORVX_UPDATE_DOCS=1 writes them afresh).
    void documentExamples_areWhatThePanelAnswers() {
        ApiRig rig;
        QVERIFY(rig.startApi("Control mode= PDM\r\n",
                             {"--mode", "pdm", "--ids", "A1,B2,C3", "--auto-delay", "50"}));
        const QStringList ids{"A1", "B2", "C3"};
        for (int c = 1; c <= 3; ++c)
            rig.s->table.cameraIds[c] = ids[c - 1];
        QVERIFY(rig.waitIdle());
        WsClient watcher, client;
        QVERIFY(watcher.open(rig.wsPort()));
        QVERIFY(client.open(rig.wsPort()));
        QVERIFY(watcher.request(request("subscribe")).contains("result"));
        QMap<QString, QStringList> examples;
        // A request and its reply, into the example of that name.
        const auto ask = [&](const QString& example, int id, QJsonObject r) {
            r.insert("id", id);
            const QJsonObject reply = client.request(r);
            examples[example] << DocJson(r) << DocJson(reply);
            return reply;
        };
        // The first push of a kind since the last look, into the example of pushes (or another).
        const auto pushed = [&](const QString& kind, const std::function<bool(const QJsonObject&)>& which,
                                const QString& example = QStringLiteral("pushes")) {
            QJsonObject e;
            for (e = watcher.nextEvent(kind); !e.isEmpty() && !which(e); e = watcher.nextEvent(kind)) {
            }
            QVERIFY2(!e.isEmpty(), qPrintable(kind));
            examples[example] << DocJson(e);
        };
        const auto any = [](const QJsonObject&) { return true; };

        // Replies and errors.
        QVERIFY(ask("replies", 7, request("set", {{"camera", 1},
                    {"values", QJsonObject{{"paint.red_gain", 40}}}})).contains("result"));
        pushed("changed", any);
        QVERIFY(rig.waitIdle());
        pushed("link", any);
        pushed("state", [](const QJsonObject& e) { return e.value("state") == "confirmed"; });
        QVERIFY(ask("replies", 8, request("set", {{"camera", 1},
                    {"values", QJsonObject{{"paint.red_gain", 300}}}})).contains("error"));

        // list's entries.
        const QJsonObject list = client.request(request("list")).value("result").toObject();
        for (const QJsonValue& p : list.value("parameters").toArray())
            if (QStringList{"paint.red_gain", "shutter.lock_scan", "white_balance.mode", "id.title"}
                    .contains(p.toObject().value("name").toString()))
                examples["list"] << DocJson(p);
        QCOMPARE(examples["list"].size(), 4);

        // get, with the confirmed state of a value the camera acknowledged.
        ask("get", 9, request("get", {{"camera", 1},
            {"names", QJsonArray{"paint.red_gain", "shutter.lock_scan"}}}));

        // A fade: its number, and its pushes.
        QVERIFY(ask("fade", 3, request("scene.recall", {{"camera", 1}, {"scene", 2}, {"fade", 0.5}}))
                    .contains("result"));
        pushed("fade", any);
        QVERIFY(QTest::qWaitFor([&] { return !rig.s->fades.fading(1); }, 10000));
        QVERIFY(rig.waitIdle());

        // Operations, with a block's progress and an automatic set-up's answer as results.
        watcher.inbox.clear();
        QVERIFY(ask("operations", 1, request("scene.recall", {{"camera", 1}, {"scene", 2}}))
                    .contains("result"));
        QVERIFY(ask("operations", 2, request("block.read", {{"camera", 1}, {"confirm", true}}))
                    .contains("result"));
        pushed("result", [](const QJsonObject& e) {
            return e.value("operation") == "block.read" && e.value("stage") == "progress";
        });
        QVERIFY(rig.waitIdle(30000));
        QVERIFY(client.request(request("auto.white", {{"camera", 1}})).contains("result"));
        pushed("result", [](const QJsonObject& e) {
            return e.value("operation") == "auto.white" && e.value("stage") == "done";
        });
        QVERIFY(rig.waitIdle());

        // gain.high moves gain.max's lower limit: a catalogue push.
        QVERIFY(client.request(setRequest("gain.high", 12)).contains("result"));
        pushed("catalogue", any);
        QVERIFY(rig.waitIdle());

        // Copying a camera's look: what differs, then sent (choosing a camera shows its chosen
        // scene again, so camera 1 is set after camera 3).
        QVERIFY(client.request(request("camera.select", {{"camera", 3}})).contains("result"));
        QVERIFY(client.request(request("set", {{"camera", 3},
                    {"values", QJsonObject{{"paint.red_gain", 12}}}})).contains("result"));
        QVERIFY(client.request(request("camera.select", {{"camera", 1}})).contains("result"));
        QVERIFY(client.request(request("set", {{"camera", 1},
                    {"values", QJsonObject{{"paint.red_gain", 12}, {"gain.switch", "max"}}}}))
                    .contains("result"));
        QVERIFY(rig.waitIdle());
        const QJsonObject copy = request("camera.copy", {{"from", 1}, {"to", QJsonArray{2, 3}},
                                                         {"groups", QJsonArray{"paint", "gain"}}});
        QCOMPARE(WsClient::code(ask("copy-unconfirmed", 4, copy)), QStringLiteral("not_confirmed"));
        QJsonObject confirmed = copy;
        confirmed.insert("confirm", true);
        QVERIFY(ask("copy-confirmed", 5, confirmed).contains("result"));
        QVERIFY(rig.waitIdle());

        // file.load of a file with a value that fits no register field.
        QVERIFY(client.request(request("file.save", {{"confirm", true}})).contains("result"));
        {
            QFile f(rig.dir.filePath("ORVX.DAT"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray data = f.readAll();
            f.close();
            const int at = data.indexOf("\nRed gain=, ");
            QVERIFY(at >= 0);
            int value = at + 10;  // the comma before the values: camera 0's four scenes first
            for (int i = 0; i < 5; ++i)
                value = data.indexOf(',', value + 1);  // to camera 1, scene 2
            data.replace(value + 1, data.indexOf(',', value + 1) - value - 1, " 300 ");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
        }
        ask("file-load", 6, request("file.load", {{"confirm", true}}));
        QVERIFY(rig.waitIdle());

        // Tally from a mixer on a real socket: camera 2 on programme, camera 3 on preview.
        Preferences prefs = rig.s->preferences();
        prefs.tally.enabled = true;
        prefs.tally.port = 0;
        prefs.tally.silenceMs = 0;  // however slow the machine, the lamps stay as the cut set them
        rig.s->setPreferences(prefs);
        QVERIFY(rig.s->tally.listening());
        QUdpSocket mixer;
        const QByteArray cut = test::Umd5Packet(0, {{2, test::kRightRed}, {3, test::kLeftGreen}});
        QCOMPARE(mixer.writeDatagram(cut, QHostAddress::LocalHost, rig.s->tally.port()),
                 qint64(cut.size()));
        pushed("tally", [](const QJsonObject& e) {
            return e.value("cameras").toObject().value("2") == "programme";
        }, "tally");

        // A copy at once onto the camera on air: held there, sent to the other.
        QVERIFY(client.request(request("set", {{"camera", 1},
                    {"values", QJsonObject{{"paint.red_gain", 20}}}})).contains("result"));
        QVERIFY(rig.waitIdle());
        QVERIFY(ask("copy-held", 6, request("camera.copy", {{"from", 1}, {"to", QJsonArray{2, 3}},
                    {"groups", QJsonArray{"paint"}}, {"confirm", true}})).contains("result"));
        QVERIFY(rig.waitIdle());

        // AUTO BLACK on the camera on air: held, then forced.
        QVERIFY(client.request(request("camera.select", {{"camera", 2}})).contains("result"));
        QVERIFY(rig.waitIdle());
        QCOMPARE(WsClient::code(ask("on-air", 3, request("auto.black", {{"camera", 2}}))),
                 QStringLiteral("on_air"));
        QVERIFY(ask("on-air", 4, request("auto.black", {{"camera", 2}, {"force", true}}))
                    .contains("result"));
        QVERIFY(rig.waitIdle());

        // A camera that does not answer (no camera 4 on the line): its box offers to cancel the
        // read, and block.cancel ends it. A loaded machine may have missed an ACK of a camera
        // on the line before: the operator closes such boxes first, and the document numbers
        // the box as the first of the run (numbers are never reused, so they differ by load).
        QVERIFY(client.request(request("camera.select", {{"camera", 4}})).contains("result"));
        QVERIFY(rig.waitIdle(30000));
        for (const LinkBoxes::Box& b : rig.s->linkBoxes.open())
            rig.s->linkBoxes.close(b.id);
        watcher.inbox.clear();
        QVERIFY(client.request(request("block.read", {{"camera", 4}, {"confirm", true}}))
                    .contains("result"));
        int box = 0;
        pushed("link", [&](const QJsonObject& e) {
            const QJsonArray boxes = e.value("boxes").toArray();
            for (const QJsonValue& b : boxes)
                if (b.toObject().value("cancels") == "block.read")
                    box = b.toObject().value("box").toInt();
            return box != 0;
        }, "link-boxes");
        QVERIFY(ask("block-cancel", 5, request("block.cancel", {{"box", box}})).contains("result"));
        for (const QString& example : {QStringLiteral("link-boxes"), QStringLiteral("block-cancel")})
            examples[example].replaceInStrings(QStringLiteral("\"box\": %1").arg(box),
                                               QStringLiteral("\"box\": 1"));

        CheckExamples(examples);
    }

    // The OSC example of docs/api.md: oscsend's messages and what oscdump on the reply port
    // shows of the panel's answers, as they come.
    void oscDocumentExample_isWhatThePanelAnswers() {
        ApiRig rig;
        const quint16 dumpPort = test::FreeUdpPort();
        rig.oscReplyPort = dumpPort;
        QVERIFY(rig.startApi());
        Preferences prefs = rig.s->preferences();
        prefs.apiWebSocketPort = 0;
        prefs.apiOscPort = rig.host->osc()->port();
        prefs.apiOscReplyPort = dumpPort;
        prefs.apiOscBulkOperations = true;
        QCOMPARE(rig.host->apply(prefs), QStringList());
        QVERIFY(rig.waitIdle());
        test::OscDump dump(dumpPort);
        QStringList lines;
        // A message, and the answers it brings (none for a set that is taken).
        const auto send = [&](const QStringList& message, int answers) {
            QVERIFY(rig.oscsend(message[0], message.mid(1)));
            QStringList got;
            // The subscription's link pushes come as the line's queue moves, at times of
            // their own: the example leaves them out.
            while (got.size() < answers) {
                const QString line = dump.next();
                if (!line.startsWith(QLatin1String("/orvex/link ")))
                    got << line;
                if (line.isEmpty())
                    break;
            }
            QVERIFY2(!got.contains(QString()), qPrintable(message.join(' ')));
            lines << (got.isEmpty() ? message.join(' ')
                                    : message.join(' ').leftJustified(40) + QStringLiteral("→ ") +
                                          got.join(QStringLiteral("\n%1→ ").arg(QString(40, ' '))));
            QVERIFY(rig.waitIdle());
        };
        send({"/orvex/info"}, 1);
        send({"/orvex/0/paint/red_gain", "i", "40"}, 0);
        send({"/orvex/0/paint/red_gain"}, 1);
        send({"/orvex/0/paint/red_gain/fader", "f", "0.25"}, 0);
        send({"/orvex/0/paint/red_gain"}, 1);
        send({"/orvex/0/paint/red_gain", "i", "300"}, 1);
        send({"/orvex/0/white_balance/mode", "s", "auto"}, 0);
        send({"/orvex/0/white_balance/mode"}, 1);
        send({"/orvex/0/eeprom/store", "i", "1"}, 1);
        send({"/orvex/0/eeprom/store/confirm", "i", "1"}, 0);
        send({"/orvex/subscribe", "is", "10", "fader"}, 1);
        // The operator's change comes in the fader's form.
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(-20);
        QString pushed = dump.next();
        for (int i = 0; i < 6 && pushed.startsWith(QLatin1String("/orvex/link ")); ++i)
            pushed = dump.next();
        QVERIFY(rig.waitIdle());
        lines << QStringLiteral("(the operator moves R GAIN to -20)").leftJustified(40) +
                     QStringLiteral("→ ") + pushed;
        send({"/orvex/unsubscribe"}, 1);
        CheckExamples({{QStringLiteral("osc"), lines}});
    }

    // The program itself, on a line that cannot be opened: while its start-up box waits for an
    // operator who is not there, the servers already answer, and say why the line is down.
    void startUpBox_theApiAnswersMeanwhile() {
        QFETCH_GLOBAL(bool, paceByTick);
        if (paceByTick)
            QSKIP("the start-up does not depend on the pacing");
        QTemporaryDir dir;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(QHostAddress::LocalHost)));
        const quint16 wsPort = probe.serverPort();
        probe.close();
        const quint16 oscPort = test::FreeUdpPort();
        QProcess panel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("ORVX_COM1", dir.filePath("no-such-device"));
        panel.setProcessEnvironment(env);
        panel.setWorkingDirectory(dir.path());
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        panel.start(QStringLiteral(PANEL_EXE), {"--api-websocket-port", QString::number(wsPort),
                                                "--api-osc-port", QString::number(oscPort)});
        QVERIFY(panel.waitForStarted(5000));
        const auto end = qScopeGuard([&] {
            ::kill(pid_t(panel.processId()), SIGTERM);
            if (!panel.waitForFinished(10000))
                panel.kill();
            panel.waitForFinished(5000);
        });
        std::unique_ptr<WsClient> connected;
        QVERIFY(QTest::qWaitFor(
            [&] {
                connected = std::make_unique<WsClient>();
                return connected->open(wsPort);
            },
            10000));
        WsClient& client = *connected;
        const QJsonObject got =
            client.request(request("get", {{"names", QJsonArray{"paint.red_gain"}}}));
        const QJsonObject link = got.value("result").toObject().value("link").toObject();
        QCOMPARE(link.value("online"), QJsonValue(false));
        QVERIFY2(link.value("reason").toString().contains("no-such-device"),
                 QJsonDocument(link).toJson().constData());
        QCOMPARE(got.value("result").toObject().value("values").toObject().value("paint.red_gain"),
                 QJsonValue(0));
        const QJsonObject sub = client.request(request("subscribe"));
        QCOMPARE(sub.value("result").toObject().value("link").toObject().value("online"),
                 QJsonValue(false));
        // OSC answers too.
        QUdpSocket asker;
        asker.bind(QHostAddress(QHostAddress::LocalHost), 0);
        asker.writeDatagram(api::EncodeOscMessage("/orvex/0/paint/red_gain", {}),
                            QHostAddress(QHostAddress::LocalHost), oscPort);
        QVERIFY(QTest::qWaitFor([&] { return asker.hasPendingDatagrams(); }, 5000));
        QCOMPARE(panel.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestApiE2e)
#include "test_api_e2e.moc"
