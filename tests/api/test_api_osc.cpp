// The OSC server against the distribution's oscsend and oscdump as real processes, and a
// plain UDP socket for what those tools cannot send.
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "OscBundle.h"
#include "OscDump.h"
#include "api/OscCodec.h"
#include "api/OscServer.h"
#include "support/FakeControlBackend.h"

using namespace orvex;
using namespace orvex::api;

namespace {

struct Rig {
    // The options are taken by value, so a test's own copy keeps its address and port. Both are
    // overwritten here, whatever the caller set, and the other options stand as given.
    explicit Rig(OscOptions o = {}) {
        o.address = QHostAddress(QHostAddress::LocalHost);
        o.port = 0;
        server = std::make_unique<OscServer>(backend, o);
        QString error;
        // Ends the whole run, since no test can say anything about a server that does not listen.
        if (!server->listen(&error))
            qFatal("%s", qPrintable(error));
    }
    // oscsend to the server; its arguments after the address.
    bool send(const QString& address, const QStringList& typesAndValues = {}) {
        // waitForFinished() blocks without turning this thread's event loop, so the server has
        // normally not read the message yet when this returns. Callers must wait for the effect
        // with QTRY_COMPARE, qWait or the dump. True means only that oscsend ended with code 0;
        // UDP does not tell whether the message arrived.
        QProcess p;
        p.start(QStringLiteral("oscsend"),
                QStringList{QStringLiteral("127.0.0.1"), QString::number(server->port()), address} +
                    typesAndValues);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    // Declared before the server, so it is still there while the server is being destroyed.
    test::FakeControlBackend backend;
    std::unique_ptr<OscServer> server;
};



// A UDP peer on the loopback that sends raw packets and collects the answers.
struct Peer {
    // Binding before the first send gives the peer a fixed port of its own, to which the server
    // can answer.
    Peer() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    void send(const QByteArray& packet, quint16 port) {
        socket.writeDatagram(packet, QHostAddress(QHostAddress::LocalHost), port);
    }
    // Waits up to three seconds while the event loop runs, which is also when the server gets to
    // read the question. Silence, a packet that does not decode and an empty one all give nullopt.
    // One call takes one datagram and returns its first message only.
    std::optional<OscMessage> answer() {
        if (!QTest::qWaitFor([this] { return socket.hasPendingDatagrams(); }, 3000))
            return std::nullopt;
        const auto messages = DecodeOscPacket(socket.receiveDatagram().data());
        if (!messages || messages->isEmpty())
            return std::nullopt;
        return messages->first();
    }
    QUdpSocket socket;
};

}  // namespace

// The server runs on the test's own thread against a fake backend, whose sets and runs record what
// got through. A message therefore counts as obeyed when it shows up there, and as refused when
// the lists stay empty after the event loop has had time to run.
class TestApiOsc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oscsend_setsEveryKind_data();
    void oscsend_setsEveryKind();
    void oscsend_operations_runOnOne_notOnZero_data();
    void oscsend_operations_runOnOne_notOnZero();
    void bulkOperations_offUnlessOn_thenConfirmedInTime_data();
    void bulkOperations_offUnlessOn_thenConfirmedInTime();
    void oscdump_hearsAnswersAndErrors_data();
    void oscdump_hearsAnswersAndErrors();
    void answers_goToTheSendersOwnPort();
    void bundles_areUnpacked();
    void bundles_areDoneWholeOrNotAtAll_data();
    void bundles_areDoneWholeOrNotAtAll();
    void garbage_isAnsweredMalformed_andTheServerGoesOn();
    void sendersOffTheLoopback_needTheAllowList();
    void untrustedLoopback_dropsUnlistedSenders();
    void rateLimit_dropsTheFlood_withOneAnswer();
    void subscription_pushesChangesUntilItsLeaseRunsOut();
    void list_andInfo_describeThePanel();
    void fader_data();
    void fader();
    void faderMapping_data();
    void faderMapping();
    void burst_neverMakesTheServerDeaf_data();
    void burst_neverMakesTheServerDeaf();
};

void TestApiOsc::initTestCase() {
    // Failing here makes QtTest leave out all the test functions, so a machine without the tools
    // shows one clear failure and not a row of timeouts.
    if (QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("oscdump")).isEmpty())
        QFAIL("oscsend and oscdump (liblo-tools) are needed; scripts/deps.sh installs them");
}

// The slashes after the camera number become dots in the parameter's name: /orvex/1/paint/red_gain
// is camera 1's paint.red_gain. Each row sends another OSC type, and the backend must get the
// plain value: -12.0 arrives as the integer -12, "auto" as 2.
void TestApiOsc::oscsend_setsEveryKind_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Value>("expected");
    QTest::newRow("int") << "/orvex/1/paint/red_gain" << QStringList{"i", "40"} << "paint.red_gain"
                         << Value(40);
    QTest::newRow("whole float") << "/orvex/1/master/black" << QStringList{"f", "-12.0"}
                                 << "master.black" << Value(-12);
    QTest::newRow("choice by name") << "/orvex/1/white_balance/mode" << QStringList{"s", "auto"}
                                    << "white_balance.mode" << Value(2);
    QTest::newRow("choice by value")
        << "/orvex/1/shutter/mode" << QStringList{"i", "7"} << "shutter.mode" << Value(7);
    // The OSC tag T carries no argument bytes, so oscsend takes no value after it.
    QTest::newRow("on as true") << "/orvex/1/lens/close_adjust" << QStringList{"T"}
                                << "lens.close_adjust" << Value(1);
    QTest::newRow("on as 1") << "/orvex/1/lens/close_adjust" << QStringList{"i", "1"}
                             << "lens.close_adjust" << Value(1);
    QTest::newRow("text") << "/orvex/1/id/title" << QStringList{"s", "CAM 1"} << "id.title"
                          << Value(QStringLiteral("CAM 1"));
}

void TestApiOsc::oscsend_setsEveryKind() {
    QFETCH(QString, address);
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(Value, expected);
    Rig rig;
    QVERIFY(rig.send(address, args));
    // The set arrives only once the event loop turns, so the count is polled. Later checks index
    // the list and rely on it holding one entry.
    QTRY_COMPARE(rig.backend.sets.size(), 1);
    QCOMPARE(rig.backend.sets[0].camera, 1);
    QCOMPARE(rig.backend.sets[0].name, name);
    QCOMPARE(rig.backend.sets[0].value, expected);
}

void TestApiOsc::oscsend_operations_runOnOne_notOnZero_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("operation");
    // The scene the backend should be given; 0 stands for an operation that takes none.
    QTest::addColumn<int>("scene");
    QTest::newRow("block read") << "/orvex/2/block/read" << int(Operation::BlockRead) << 0;
    QTest::newRow("eeprom") << "/orvex/2/eeprom/store" << int(Operation::EepromStore) << 0;
    QTest::newRow("auto white") << "/orvex/2/auto/white" << int(Operation::AutoWhite) << 0;
    QTest::newRow("scene recall 3")
        << "/orvex/2/scene/recall/3" << int(Operation::SceneRecall) << 3;
    QTest::newRow("camera select") << "/orvex/2/camera/select" << int(Operation::CameraSelect) << 0;
}

void TestApiOsc::oscsend_operations_runOnOne_notOnZero() {
    QFETCH(QString, address);
    QFETCH(int, operation);
    QFETCH(int, scene);
    OscOptions o;
    // Switched on for all rows, because the operations that need a confirmation would otherwise be
    // refused.
    o.bulkOperations = true;
    Rig rig(o);
    // A button's release (0) and a bare address do nothing.
    QVERIFY(rig.send(address, {"i", "0"}));
    QVERIFY(rig.send(address));
    // That nothing ran can only be shown by giving the server time to read both messages first.
    // Checking at once would pass even if they were obeyed a moment later.
    QTest::qWait(100);
    QVERIFY(rig.backend.runs.isEmpty());
    QVERIFY(rig.send(address, {"i", "1"}));
    // The rows do not say which operations need a second message; NeedsConfirmation is asked. For
    // those the first 1 only arms, and the same address with /confirm added runs it.
    if (NeedsConfirmation(Operation(operation))) {
        QTest::qWait(100);
        QVERIFY(rig.backend.runs.isEmpty());  // armed only
        QVERIFY(rig.send(address + "/confirm", {"i", "1"}));
    }
    QTRY_COMPARE(rig.backend.runs.size(), 1);
    QCOMPARE(int(rig.backend.runs[0].operation), operation);
    QCOMPARE(rig.backend.runs[0].camera, 2);
    QCOMPARE(rig.backend.runs[0].scene, scene);
}

// An OSC sender's address proves nothing (forged, an allow-listed one is obeyed) and a hub's
// button sends 1 on every press: the bulk operations are off unless turned on, and then each
// runs only on its /confirm message from the same address within the time.
void TestApiOsc::bulkOperations_offUnlessOn_thenConfirmedInTime_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("from");  // the confirming sender
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("heard");  // the answer to the confirmation
    // No confirmation is sent in this row. The text to be heard is the answer to the request
    // itself, and the test returns after it.
    QTest::newRow("off, from an allowed address")
        << false << "127.0.0.2" << QString() << 0 << "/orvex/error sss \"not_allowed\"";
    QTest::newRow("confirmed") << true << "127.0.0.2" << "/orvex/2/scene/store/3/confirm" << 0
                               << "";
    // 700 ms is well past the window of 500 ms that the test sets.
    QTest::newRow("too late") << true << "127.0.0.2" << "/orvex/2/scene/store/3/confirm" << 700
                              << "/orvex/error sss \"not_confirmed\"";
    QTest::newRow("another sender") << true << "127.0.0.1" << "/orvex/2/scene/store/3/confirm"
                                    << 0 << "/orvex/error sss \"not_confirmed\"";
    QTest::newRow("another scene") << true << "127.0.0.2" << "/orvex/2/scene/store/4/confirm" << 0
                                   << "/orvex/error sss \"not_confirmed\"";
}

void TestApiOsc::bulkOperations_offUnlessOn_thenConfirmedInTime() {
    QFETCH(bool, on);
    QFETCH(QString, from);
    QFETCH(QString, confirm);
    QFETCH(int, waitMs);
    QFETCH(QString, heard);
    // The fixed reply port brings the answers to both sockets below to one dump, in the order they
    // are sent.
    const quint16 dumpPort = test::FreeUdpPort();
    OscOptions o;
    o.bulkOperations = on;
    o.confirmWindowMs = 500;
    o.allowList = {QHostAddress(QStringLiteral("127.0.0.2"))};
    o.replyPort = dumpPort;
    Rig rig(o);
    test::OscDump dump(dumpPort);
    QUdpSocket hub;
    QVERIFY(hub.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    hub.writeDatagram(EncodeOscMessage("/orvex/2/scene/store/3", {1}),
                      QHostAddress(QHostAddress::LocalHost), rig.server->port());
    const QString first = dump.next();
    if (!on) {
        QVERIFY2(first.startsWith(heard), qPrintable(first));
        QVERIFY(rig.backend.runs.isEmpty());
        return;
    }
    // The answer spells out the address that confirms the operation, so a sender can repeat it as
    // it stands.
    QCOMPARE(first, QStringLiteral("/orvex/confirm si \"/orvex/2/scene/store/3/confirm\" 1"));
    QVERIFY(rig.backend.runs.isEmpty());
    // The event loop runs during this wait, so the server lives through the delay as it would in
    // use.
    QTest::qWait(waitMs);
    // A new socket has another port than the hub's even when it binds the same address. The
    // "confirmed" row thus shows that the address is what is matched, not the port.
    QUdpSocket second;
    QVERIFY(second.bind(QHostAddress(from), 0));
    second.writeDatagram(EncodeOscMessage(confirm.toLatin1(), {1}),
                         QHostAddress(QHostAddress::LocalHost), rig.server->port());
    // An empty text marks the one row in which the confirmation is accepted and the operation
    // runs.
    if (heard.isEmpty()) {
        QTRY_COMPARE(rig.backend.runs.size(), 1);
        QCOMPARE(rig.backend.runs[0].operation, Operation::SceneStore);
        QCOMPARE(rig.backend.runs[0].scene, 3);
        // Used once: the same confirmation again runs nothing.
        second.writeDatagram(EncodeOscMessage(confirm.toLatin1(), {1}),
                             QHostAddress(QHostAddress::LocalHost), rig.server->port());
        QVERIFY(dump.next().startsWith("/orvex/error sss \"not_confirmed\""));
        QCOMPARE(rig.backend.runs.size(), 1);
        return;
    }
    const QString answer = dump.next();
    QVERIFY2(answer.startsWith(heard), qPrintable(answer));
    QVERIFY(rig.backend.runs.isEmpty());
}

void TestApiOsc::oscdump_hearsAnswersAndErrors_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("args");
    // Only the beginning of the answer is compared. An error carries three strings, and the rows
    // fix just the first one, the code.
    QTest::addColumn<QString>("heard");
    QTest::newRow("ask a number") << "/orvex/4/paint/red_gain" << QStringList{}
                                  << "/orvex/4/paint/red_gain i 33";
    QTest::newRow("ask a text") << "/orvex/4/id/title" << QStringList{}
                                << "/orvex/4/id/title s \"NEWS\"";
    // The limit of red gain is 255, as the parameter list shows, so 256 is the first value above
    // it.
    QTest::newRow("out of range") << "/orvex/4/paint/red_gain" << QStringList{"i", "256"}
                                  << "/orvex/error sss \"out_of_range\"";
    // A float is taken for a number only when it is whole: -12.0 is accepted in the setting test,
    // 2.5 is not.
    QTest::newRow("fraction") << "/orvex/4/paint/red_gain" << QStringList{"f", "2.5"}
                              << "/orvex/error sss \"wrong_type\"";
    QTest::newRow("text for number")
        << "/orvex/4/paint/red_gain" << QStringList{"s", "x"} << "/orvex/error sss \"wrong_type\"";
    QTest::newRow("unknown") << "/orvex/4/paint/blue" << QStringList{"i", "1"}
                             << "/orvex/error sss \"unknown_parameter\"";
    QTest::newRow("other prefix") << "/mixer/1/fader" << QStringList{"i", "1"}
                                  << "/orvex/error sss \"unknown_parameter\"";
    QTest::newRow("camera 9") << "/orvex/9/paint/red_gain" << QStringList{"i", "1"}
                              << "/orvex/error sss \"out_of_range\"";
    // A camera that is no number is malformed, while camera 9 above is a number outside the range
    // and gets another code.
    QTest::newRow("camera not a number")
        << "/orvex/one/paint/red_gain" << QStringList{"i", "1"} << "/orvex/error sss \"malformed\"";
    QTest::newRow("not in this mode") << "/orvex/4/lens/iris_gate" << QStringList{"i", "1"}
                                      << "/orvex/error sss \"not_available\"";
    QTest::newRow("two values") << "/orvex/4/paint/red_gain" << QStringList{"ii", "1", "2"}
                                << "/orvex/error sss \"malformed\"";
    QTest::newRow("bulk without 1")
        << "/orvex/4/file/save" << QStringList{} << "/orvex/error sss \"not_confirmed\"";
    QTest::newRow("scene 5") << "/orvex/4/scene/recall/5" << QStringList{"i", "1"}
                             << "/orvex/error sss \"out_of_range\"";
}

void TestApiOsc::oscdump_hearsAnswersAndErrors() {
    QFETCH(QString, address);
    QFETCH(QStringList, args);
    QFETCH(QString, heard);
    const quint16 dumpPort = test::FreeUdpPort();
    OscOptions o;
    o.replyPort = dumpPort;  // oscsend exits at once; answers go to the hub's fixed port
    Rig rig(o);
    // The two values that the asking rows read back, both on camera 4 like the addresses in those
    // rows.
    rig.backend.table[4]["paint.red_gain"] = 33;
    rig.backend.table[4]["id.title"] = QStringLiteral("NEWS");
    test::OscDump dump(dumpPort);
    QVERIFY(rig.send(address, args));
    const QString line = dump.next();
    QVERIFY2(line.startsWith(heard), qPrintable(line));
    // Holds for the asking rows as well: reading a value must not write it.
    QVERIFY(rig.backend.sets.isEmpty());
    QVERIFY(rig.backend.runs.isEmpty());
}

void TestApiOsc::answers_goToTheSendersOwnPort() {
    // With no reply port in the options, the answer goes back to the port the question came from.
    // It repeats the address asked, so a sender can tell which question it belongs to.
    Rig rig;
    rig.backend.table[0]["white_balance.mode"] = 1;
    Peer peer;
    peer.send(EncodeOscMessage("/orvex/0/white_balance/mode", {}), rig.server->port());
    const auto answer = peer.answer();
    QVERIFY(answer);
    QCOMPARE(answer->path, QByteArray("/orvex/0/white_balance/mode"));
    QCOMPARE(answer->args, QVariantList{1});
}

void TestApiOsc::bundles_areUnpacked() {
    Rig rig;
    // The inner bundle is itself one element of the outer, so both values arrive only if unpacking
    // goes down a level.
    const QByteArray inner = test::OscBundle({EncodeOscMessage("/orvex/1/master/black", {-5})});
    const QByteArray outer =
        test::OscBundle({EncodeOscMessage("/orvex/1/paint/red_gain", {12}), inner});
    Peer peer;
    peer.send(outer, rig.server->port());
    // Both sets must come out of the one datagram. The checks read the table by name, so they do
    // not depend on which was set first.
    QTRY_COMPARE(rig.backend.sets.size(), 2);
    QCOMPARE(rig.backend.table[1]["paint.red_gain"], Value(12));
    QCOMPARE(rig.backend.table[1]["master.black"], Value(-5));
}

// A bundle is one request: one message that cannot be done and none of it is, the good ones
// neither.
void TestApiOsc::bundles_areDoneWholeOrNotAtAll_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("code");
    QTest::newRow("out of range")
        << EncodeOscMessage("/orvex/1/master/black", {500}) << "out_of_range";
    QTest::newRow("unknown") << EncodeOscMessage("/orvex/1/paint/blue", {1})
                             << "unknown_parameter";
    // The message would be fine alone. It is refused here because the rest of the bundle addresses
    // camera 1.
    QTest::newRow("another camera")
        << EncodeOscMessage("/orvex/2/master/black", {5}) << "malformed";
    // The nested bundle belongs to the same request, so its bad message must also hold back the
    // good ones a level above it.
    QTest::newRow("inside a bundle inside")
        << test::OscBundle({EncodeOscMessage("/orvex/1/master/black", {-500})}) << "out_of_range";
}

void TestApiOsc::bundles_areDoneWholeOrNotAtAll() {
    QFETCH(QByteArray, bad);
    QFETCH(QString, code);
    Rig rig;
    Peer peer;
    // The bad part comes last on purpose: a server that carried out messages while reading would
    // have set the gain and started the auto white before finding it.
    peer.send(test::OscBundle({EncodeOscMessage("/orvex/1/paint/red_gain", {12}),
                               EncodeOscMessage("/orvex/1/auto/white", {1}), bad}),
              rig.server->port());
    const auto answer = peer.answer();
    QVERIFY(answer);
    QCOMPARE(answer->path, QByteArray("/orvex/error"));
    QCOMPARE(answer->args.value(0).toString(), code);
    // Gives a late set or run time to show up before the lists are checked.
    QTest::qWait(50);
    QVERIFY(rig.backend.sets.isEmpty());
    QVERIFY(rig.backend.runs.isEmpty());
}

void TestApiOsc::garbage_isAnsweredMalformed_andTheServerGoesOn() {
    Rig rig;
    Peer peer;
    // Lengths are given because the data contains zero bytes. The second packet has 23 characters
    // and a zero, then ",i" filled up to four, 28 in all, and ends where the integer should begin.
    // The third announces an element of 256 bytes (00 00 01 00) and has none.
    const QByteArray packets[] = {
        QByteArray("hello"),
        QByteArray("/orvex/1/paint/red_gain\0,i\0\0", 28),  // argument missing
        QByteArray("#bundle\0", 8) + QByteArray(8, 0) +
            QByteArray("\0\0\1\0", 4),  // element too long
        QByteArray(1024, '\xff'),
    };
    // Each answer is awaited before the next packet goes out, so it can only belong to the packet
    // just sent.
    for (const QByteArray& p : packets) {
        peer.send(p, rig.server->port());
        const auto answer = peer.answer();
        QVERIFY(answer);
        QCOMPARE(answer->path, QByteArray("/orvex/error"));
        QCOMPARE(answer->args.value(0).toString(), QString("malformed"));
    }
    // After all four bad packets an ordinary message still has to be carried out.
    peer.send(EncodeOscMessage("/orvex/1/paint/red_gain", {7}), rig.server->port());
    QTRY_COMPARE(rig.backend.sets.size(), 1);
}

void TestApiOsc::sendersOffTheLoopback_needTheAllowList() {
    OscOptions o;
    // 192.0.2.x is a range reserved for documentation. No packet can be sent from it here, so the
    // test hands packets and sender addresses straight to handle(), which returns the answers.
    o.allowList = {QHostAddress(QStringLiteral("192.0.2.7"))};
    Rig rig(o);
    QSignalSpy refused(rig.server.get(), &OscServer::refusedSender);
    const QByteArray set = EncodeOscMessage("/orvex/1/paint/red_gain", {9});
    // A stranger gets nothing, not even an error: the panel reflects nothing to unknown hosts.
    QVERIFY(rig.server->handle(set, QHostAddress(QStringLiteral("192.0.2.8")), 9000).isEmpty());
    QVERIFY(rig.server
                ->handle(EncodeOscMessage("/orvex/1/paint/blue", {1}),
                         QHostAddress(QStringLiteral("192.0.2.8")), 9000)
                .isEmpty());
    QVERIFY(rig.backend.sets.isEmpty());
    // Two packets came from the same stranger, but the refusal is reported once.
    QCOMPARE(refused.size(), 1);
    // A set that succeeds is not answered, so the list is empty here as well. The recorded set is
    // what tells this sender from the stranger.
    QVERIFY(rig.server->handle(set, QHostAddress(QStringLiteral("192.0.2.7")), 9000).isEmpty());
    QCOMPARE(rig.backend.sets.size(), 1);
    // The same address seen through an IPv6 socket.
    QVERIFY(rig.server->accepts(QHostAddress(QStringLiteral("::ffff:192.0.2.7"))));
}

void TestApiOsc::untrustedLoopback_dropsUnlistedSenders() {
    OscOptions o;
    // The allow-list stays empty, so even this machine is an unlisted sender.
    o.loopbackTrusted = false;
    Rig rig(o);
    QVERIFY(rig.send("/orvex/1/paint/red_gain", {"i", "5"}));
    // oscsend succeeds either way, so the test has to wait and see that nothing reached the
    // backend.
    QTest::qWait(200);
    QVERIFY(rig.backend.sets.isEmpty());
}

void TestApiOsc::rateLimit_dropsTheFlood_withOneAnswer() {
    OscOptions o;
    // The limit is far below the 50 messages sent in one go, which leaves at least 31 of them to
    // be dropped if the bounds below hold.
    o.messagesPerSecond = 10;
    Rig rig(o);
    Peer peer;
    for (int i = 0; i < 50; ++i)
        peer.send(EncodeOscMessage("/orvex/1/paint/red_gain", {i}), rig.server->port());
    const auto answer = peer.answer();
    QVERIFY(answer);
    QCOMPARE(answer->args.value(0).toString(), QString("too_fast"));
    QTest::qWait(200);
    // The first ten pass at once. A few more may pass while time goes by, so the upper bound
    // leaves room for them yet stays well below the 50 sent.
    QVERIFY2(rig.backend.sets.size() >= 10 && rig.backend.sets.size() < 20,
             qPrintable(QString::number(rig.backend.sets.size())));
    // The one too_fast answer was already taken above, and accepted sets send none, so nothing
    // more may be waiting.
    QVERIFY(!peer.socket.hasPendingDatagrams());
}

// A burst larger than one turn's reading, arriving while the server reads, never leaves the
// socket unread: each round ends with a question from another sender that is answered. Junk
// from a host that is not on the allow-list (127.0.0.2 plays one) is dropped unanswered, and
// costs the others nothing either.
void TestApiOsc::burst_neverMakesTheServerDeaf_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("this machine") << "127.0.0.1";
    QTest::newRow("a host not on the allow-list") << "127.0.0.2";
}

void TestApiOsc::burst_neverMakesTheServerDeaf() {
    QFETCH(QString, from);
    Rig rig;
    // The value the closing question of each round asks for.
    rig.backend.table[0]["paint.red_gain"] = 5;
    const quint16 port = rig.server->port();
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> sent{false};
        // The flood has its own thread so that it goes on while this one turns the event loop and
        // the server reads. The flag is captured by reference and belongs to the round, which
        // joins the thread before it ends.
        std::thread flood([port, from, &sent] {
            const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in at{};
            // The port is left at 0 by the braces above, so the system chooses one; only the
            // address matters to the server.
            at.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.toLatin1().constData(), &at.sin_addr);
            ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Three bytes can never be an OSC packet, whose length is a multiple of four.
            // Datagrams lost to a full socket buffer do no harm, as the flood only has to be
            // larger than one turn's reading.
            for (int i = 0; i < 4000; ++i)
                ::sendto(s, "/or", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ::close(s);
            sent = true;
        });
        // Waiting on the flag keeps the event loop turning. Calling join() at once would block
        // this thread, and the server would not read until the flood was over.
        QVERIFY(QTest::qWaitFor([&] { return sent.load(); }, 5000));
        flood.join();
        // Time to work off what is still in the socket before the question is asked.
        QTest::qWait(50);
        // A new peer has its own port, so it cannot mistake an answer to the junk for the answer
        // to its question.
        Peer asker;
        asker.send(EncodeOscMessage("/orvex/0/paint/red_gain", {}), port);
        const auto answer = asker.answer();
        QVERIFY2(answer, qPrintable(QStringLiteral("deaf after round %1").arg(round)));
        QCOMPARE(answer->args, QVariantList{5});
    }
}

// A hub subscribes with a lease and hears every change at its port, motor faders as floats
// when it asks for them; nothing after the lease has run out, unless renewed.
void TestApiOsc::subscription_pushesChangesUntilItsLeaseRunsOut() {
    const quint16 dumpPort = test::FreeUdpPort();
    OscOptions o;
    o.replyPort = dumpPort;
    Rig rig(o);
    test::OscDump dump(dumpPort);
    // The lease is given in seconds. 60 is more than the test lasts, so the pushes that follow
    // cannot stop by themselves.
    QVERIFY(rig.send("/orvex/subscribe", {"i", "60"}));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/subscribed i 60"));
    QCOMPARE(rig.server->subscriberCount(), 1);
    // The change is made in the backend and not sent over OSC, so the line heard next is a push
    // and not an answer.
    rig.backend.change(1, "paint.red_gain", Value(33), Origin::Operator);
    QCOMPARE(dump.next(), QStringLiteral("/orvex/1/paint/red_gain i 33"));
    rig.backend.change(2, "id.title", Value(QStringLiteral("NEWS")), Origin::CameraAnswer);
    QCOMPARE(dump.next(), QStringLiteral("/orvex/2/id/title s \"NEWS\""));
    // The false goes out as the integer 0, followed by the 4.
    rig.backend.setLink({false, 4, {}, {}, {}, {}, {}});
    QCOMPARE(dump.next(), QStringLiteral("/orvex/link ii 0 4"));
    // Renewed, now as faders.
    QVERIFY(rig.send("/orvex/subscribe", {"is", "60", "fader"}));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/subscribed i 60"));
    // A fader gets the value's place between the limits: 51 of 255 is 0.2.
    rig.backend.change(1, "paint.red_gain", Value(51), Origin::Operator);
    QCOMPARE(dump.next(), QStringLiteral("/orvex/1/paint/red_gain/fader f 0.200000"));
    // A choice has no place on a fader, so it is still pushed as its plain number, at its plain
    // address.
    rig.backend.change(1, "white_balance.mode", Value(2), Origin::Operator);
    QCOMPARE(dump.next(), QStringLiteral("/orvex/1/white_balance/mode i 2"));
    // Renewed for a second only, and not again: silence once it has run out.
    QVERIFY(rig.send("/orvex/subscribe", {"i", "1"}));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/subscribed i 1"));
    // The lease of one second has run out by now; the extra 100 ms is margin.
    QTest::qWait(1100);
    rig.backend.change(1, "paint.red_gain", Value(9), Origin::Operator);
    // The wait is expected to fail: 300 ms without a line is what counts as silence.
    QVERIFY(!QTest::qWaitFor([&] { return dump.process.canReadLine(); }, 300));
    QCOMPARE(rig.server->subscriberCount(), 0);
    // 60 was accepted above, so 61 shows where the longest lease ends.
    QVERIFY(rig.send("/orvex/subscribe", {"i", "61"}));
    QVERIFY(dump.next().startsWith("/orvex/error sss \"out_of_range\""));
    // Without an argument the lease is 10 seconds, and the answer says so.
    QVERIFY(rig.send("/orvex/subscribe"));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/subscribed i 10"));
    QVERIFY(rig.send("/orvex/unsubscribe"));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/unsubscribed"));
    QCOMPARE(rig.server->subscriberCount(), 0);
}

void TestApiOsc::list_andInfo_describeThePanel() {
    const quint16 dumpPort = test::FreeUdpPort();
    OscOptions o;
    o.replyPort = dumpPort;
    Rig rig(o);
    test::OscDump dump(dumpPort);
    QVERIFY(rig.send("/orvex/list"));
    QStringList parameters, operations;
    // Reads until the closing message, whose address ends in list/end. An empty line means that
    // nothing more came, and has to fail here or the loop would go on without end.
    for (QString line = dump.next(); !line.startsWith("/orvex/list/end"); line = dump.next()) {
        QVERIFY2(!line.isEmpty(), "the list ended early");
        (line.startsWith("/orvex/list/parameter") ? parameters : operations) << line;
    }
    // Each entry is a message of its own, so comparing both counts shows that none was left out or
    // sent twice.
    QCOMPARE(parameters.size(), rig.backend.params.size());
    QCOMPARE(operations.size(), AllOperations().size());
    // The address holds <camera> in place of a number, because the entry describes the parameter
    // for all cameras. The numbers 0 and 255 are its limits, and the 1 at the end says that it is
    // taken now.
    QCOMPARE(parameters[0], QStringLiteral("/orvex/list/parameter sssiisssi \"paint.red_gain\" "
                                           "\"/orvex/<camera>/paint/red_gain\" \"number\" 0 255 "
                                           "\"\" \"\" \"\" 1"));
    // Choices are listed as name=value. This is the pair that lets "auto" be sent for 2 in the
    // setting test.
    QVERIFY2(parameters[2].contains("\"preset=0,memory=1,auto=2\""), qPrintable(parameters[2]));
    QVERIFY2(parameters.last().endsWith(" 0"), qPrintable(parameters.last()));  // not taken now
    QVERIFY(operations.contains("/orvex/list/operation ssi \"block.read\" "
                                "\"/orvex/<camera>/block/read\" 1"));
    QVERIFY(rig.send("/orvex/info"));
    QCOMPARE(dump.next(), QStringLiteral("/orvex/info isssii 1 \"0.0-test\" \"multi_camera\" "
                                         "\"NTSC\" 1 1"));
    QVERIFY(rig.send("/orvex/nothing"));
    QVERIFY(dump.next().startsWith("/orvex/error sss \"unknown_parameter\""));
}

// A fader sends 0.0-1.0 over the limits in force and is answered the same way.
void TestApiOsc::fader_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("address");
    // For refused rows the -1 is never compared; the error text decides which way the test goes.
    QTest::addColumn<int>("value");  // -1: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("bottom") << QStringList{"f", "0"} << "/orvex/1/master/black/fader" << -99 << "";
    QTest::newRow("top") << QStringList{"f", "1"} << "/orvex/1/master/black/fader" << 99 << "";
    // 0.5 of 255 is 127.5, and the half is rounded away from zero to 128.
    QTest::newRow("middle, half away from zero")
        << QStringList{"f", "0.5"} << "/orvex/1/paint/red_gain/fader" << 128 << "";
    // The integer is read as the position 1.0, the top of the range, and not as the value 1.
    QTest::newRow("an int 1 is the top") << QStringList{"i", "1"} << "/orvex/1/paint/red_gain/fader"
                                        << 255 << "";
    QTest::newRow("above 1") << QStringList{"f", "1.5"} << "/orvex/1/paint/red_gain/fader" << -1
                             << "out_of_range";
    QTest::newRow("below 0") << QStringList{"f", "-0.1"} << "/orvex/1/paint/red_gain/fader" << -1
                             << "out_of_range";
    QTest::newRow("a word") << QStringList{"s", "up"} << "/orvex/1/paint/red_gain/fader" << -1
                            << "wrong_type";
    // The modes of white balance are names and not a range, so a position between them has no
    // meaning.
    QTest::newRow("a choice has none") << QStringList{"f", "0.5"}
                                       << "/orvex/1/white_balance/mode/fader" << -1 << "wrong_type";
}

void TestApiOsc::fader() {
    QFETCH(QStringList, args);
    QFETCH(QString, address);
    QFETCH(int, value);
    QFETCH(QString, error);
    const quint16 dumpPort = test::FreeUdpPort();
    OscOptions o;
    o.replyPort = dumpPort;
    Rig rig(o);
    test::OscDump dump(dumpPort);
    QVERIFY(rig.send(address, args));
    // A refused position must leave the parameter alone, so the error alone is not enough and the
    // sets are checked too.
    if (!error.isEmpty()) {
        QVERIFY(dump.next().startsWith("/orvex/error sss \"" + error + '"'));
        QVERIFY(rig.backend.sets.isEmpty());
        return;
    }
    QTRY_COMPARE(rig.backend.sets.size(), 1);
    QCOMPARE(rig.backend.sets[0].value, Value(value));
    // The fader's address without an argument asks for the position. It has to come back as a
    // float at the same address, not as the plain number.
    QVERIFY(rig.send(address));
    const QString answer = dump.next();
    QVERIFY2(answer.startsWith(address + " f "), qPrintable(answer));
}

// The mapping itself: rounding, and a value the number skips passed in the direction of
// travel (the lock scan's 0 and 1), as the window's bar passes it.
void TestApiOsc::faderMapping_data() {
    // The rows use the range -4 to 5 without 0 and 1, so the span is 9 and a position f lands on
    // -4 + 9f before rounding. The current value only matters when the result falls into the gap,
    // where it tells the direction of travel.
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << 0.0 << 5 << -4;
    QTest::newRow("1") << 1.0 << 5 << 5;
    // 0.0555 times 9 is 0.4995, just under a half, so the value stays at the bottom.
    QTest::newRow("just below a half step") << 0.0555 << 5 << -4;
    QTest::newRow("a half step rounds up") << 1.0 / 18 << 5 << -3;
    // 4/9 lands on the skipped 0. Coming down from 5, the next value that exists is -1.
    QTest::newRow("onto the gap, going down") << 4.0 / 9 << 5 << -1;
    // 5/9 lands on the skipped 1. Coming up from -3, the value goes on to 2.
    QTest::newRow("onto the gap, going up") << 5.0 / 9 << -3 << 2;
    // 4/9 lands on 0 as in the row before last, but from below. Both skipped values are passed at
    // once, so the result is 2 and not 1.
    QTest::newRow("onto the gap's top, going up") << 4.0 / 9 << -3 << 2;
}

void TestApiOsc::faderMapping() {
    QFETCH(double, f);
    QFETCH(int, current);
    QFETCH(int, value);
    ParameterInfo p;
    p.kind = ParameterKind::Number;
    p.minimum = -4;
    p.maximum = 5;
    p.skipped = {0, 1};
    QCOMPARE(OscServer::fromFader(p, f, current), std::optional<int>(value));
    // The way back is taken from the value reached, not from the position sent. For -1 that is
    // 3/9, although 4/9 was asked for, so a fader is shown where the value really is.
    QVERIFY(std::abs(OscServer::toFader(p, value) - (value + 4) / 9.0) < 1e-9);
}

// Runs without a GUI but with a core application, whose event loop the sockets, timers and child
// processes need.
QTEST_GUILESS_MAIN(TestApiOsc)
#include "test_api_osc.moc"
