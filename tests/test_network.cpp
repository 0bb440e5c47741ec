#include <QtTest>

#include "app/Session.h"
#include "link/LinePort.h"
#include "link/NetworkLine.h"
#include "link/NetworkPort.h"
#include "link/PortErrors.h"
#include "link/TelnetCodec.h"
#include "support/ScriptedPrompter.h"
#include "support/TcpPeer.h"

using namespace orvex;
using orvex::test::ScriptedPrompter;
using orvex::test::ClosedPort;
using orvex::test::TcpPeer;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// What ser2net's RFC 2217 accepter says when a client connects (recorded): WILL SGA, DO SGA,
// WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT, DO SGA, NOTIFY-MODEMSTATE 0.
const char kSer2netGreeting[] = "fffb03fffd03fffb01fffe01fffd00fffb00fffd2cfffd03fffa2c6b00fff0";
// A server that agrees to what the client asks: DO COM-PORT, DO BINARY, WILL BINARY.
const char kAgree[] = "fffd2cfffd00fffb00";

// A port with counters for what it reports.
struct Watched {
    NetworkPort port;
    int lost = 0, opened = 0, faults = 0, readyReads = 0;
    Watched() {
        port.setReadyReadHandler([this] { ++readyReads; });
        port.setLostHandler([this] { ++lost; });
        port.setOpenedHandler([this] { ++opened; });
        port.setFaultHandler([this] { ++faults; });
    }
    QByteArray readAll() {
        char buf[256];
        const int n = port.read(buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }
};

QString lineTo(const char* scheme, quint16 port) {
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
}

}  // namespace

class NetworkTest : public QObject {
    Q_OBJECT
private slots:
    void parseNetworkLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("raw") << "tcp://10.0.0.5:4001" << true << int(NetworkLine::Raw) << "10.0.0.5"
                             << 4001;
        QTest::newRow("rfc2217 by name") << " rfc2217://camera-box:2001 " << true
                                         << int(NetworkLine::Rfc2217) << "camera-box" << 2001;
        QTest::newRow("ipv6") << "tcp://[::1]:3000" << true << int(NetworkLine::Raw) << "::1"
                              << 3000;
        QTest::newRow("scheme in capitals")
            << "RFC2217://h:1" << true << int(NetworkLine::Rfc2217) << "h" << 1;
        QTest::newRow("no port") << "tcp://host" << false << 0 << "" << 0;
        QTest::newRow("port 0") << "tcp://host:0" << false << 0 << "" << 0;
        QTest::newRow("port too big") << "tcp://host:65536" << false << 0 << "" << 0;
        QTest::newRow("no host") << "tcp://:4000" << false << 0 << "" << 0;
        QTest::newRow("a path") << "tcp://host:4000/dev/ttyS0" << false << 0 << "" << 0;
        QTest::newRow("other scheme") << "telnet://host:23" << false << 0 << "" << 0;
        QTest::newRow("a device") << "/dev/ttyUSB0" << false << 0 << "" << 0;
    }
    void parseNetworkLine() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        NetworkLine line;
        QString why;
        QCOMPARE(ParseNetworkLine(text, &line, &why), ok);
        QCOMPARE(why.isEmpty(), ok);
        if (!ok)
            return;
        QTEST(int(line.kind), "kind");
        QTEST(line.host, "host");
        QTEST(int(line.port), "port");
        // What is shown and stored reads back as the same line.
        NetworkLine again;
        QVERIFY(ParseNetworkLine(line.text(), &again));
        QCOMPARE(again.text(), line.text());
    }

    void telnetReceive_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("comPort");
        const int asked = int(TelnetCodec::ComPort::Asked);
        const int accepted = int(TelnetCodec::ComPort::Accepted);
        const int refused = int(TelnetCodec::ComPort::Refused);
        // Only ECHO is turned down; everything else answers what the client asked.
        QTest::newRow("ser2net greeting")
            << QByteArrayList{hex(kSer2netGreeting)} << QByteArray() << hex("fffe01") << accepted;
        QTest::newRow("frame with doubled IAC")
            << QByteArrayList{hex(kAgree) + hex("060204320f30ffff")} << hex("060204320f30ff")
            << QByteArray() << accepted;
        QTest::newRow("IAC IAC split over reads") << QByteArrayList{hex("fffd2c06ff"), hex("ff15")}
                                                  << hex("06ff15") << QByteArray() << accepted;
        QTest::newRow("option refused")
            << QByteArrayList{hex("fffe2c06")} << hex("06") << QByteArray() << refused;
        QTest::newRow("unknown option declined")
            << QByteArrayList{hex("fffd18fffb1f")} << QByteArray() << hex("fffc18fffe1f") << asked;
        // Only a change of state is answered: a request repeated for an option declined or
        // already in force gets nothing, an option turned off and on again is answered.
        QTest::newRow("repeated requests answered once")
            << QByteArrayList{hex("fffd18fffd18fffb01fffb01"), hex("fffd18fffb01"),
                              hex("fffd00fffd00fffb03fffb03")}
            << QByteArray() << hex("fffc18fffe01") << asked;
        QTest::newRow("an option turned off and on again")
            << QByteArrayList{hex("fffd00fffe00fffd00fffd00")} << QByteArray()
            << hex("fffc00fffb00") << asked;
        QTest::newRow("CR NUL outside binary")
            << QByteArrayList{hex("0d000d0a")} << hex("0d0d0a") << QByteArray() << asked;
        QTest::newRow("CR NUL in binary")
            << QByteArrayList{hex("fffb00"), hex("0d00")} << hex("0d00") << QByteArray() << asked;
        QTest::newRow("commands inside data") << QByteArrayList{hex("01fff102fff9fffa2c6b00fff003")}
                                              << hex("010203") << QByteArray() << asked;
        QTest::newRow("sub-negotiation cut by a command")
            << QByteArrayList{hex("fffa2c65fffd2c07")} << hex("07") << QByteArray() << accepted;
    }
    void telnetReceive() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, reply);
        TelnetCodec codec;
        codec.start();
        QByteArray gotData, gotReply;
        for (const QByteArray& c : chunks)
            codec.receive(c.constData(), int(c.size()), &gotData, &gotReply);
        QCOMPARE(gotData.toHex(' '), data.toHex(' '));
        QCOMPARE(gotReply.toHex(' '), reply.toHex(' '));
        QTEST(int(codec.comPort()), "comPort");
    }

    void telnetSend_escapesEveryIac_andBareCrOutsideBinary() {
        TelnetCodec codec;
        codec.start();
        const QByteArray frame = hex("0204301812000dff");
        QCOMPARE(codec.encode(frame).toHex(' '), hex("0204301812000d00ffff").toHex(' '));
        QByteArray data, reply;
        const QByteArray agree = hex(kAgree);
        codec.receive(agree.constData(), int(agree.size()), &data, &reply);
        QCOMPARE(codec.encode(frame).toHex(' '), hex("0204301812000dffff").toHex(' '));
        // What one side encodes, the other decodes back to the same bytes.
        TelnetCodec far;
        QByteArray back;
        const QByteArray wire = TelnetCodec().encode(frame);
        far.receive(wire.constData(), int(wire.size()), &back, &reply);
        QCOMPARE(back, frame);
    }

    void telnetLineSettings_are8N1NoFlowControlThenTheBaudRate_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<QByteArray>("baudBytes");
        QTest::newRow("2400") << 2400 << hex("00000960");
        QTest::newRow("9600") << 9600 << hex("00002580");
        QTest::newRow("IAC in the value") << 0xFF00 << hex("0000ffff00");
    }
    void telnetLineSettings_are8N1NoFlowControlThenTheBaudRate() {
        QFETCH(int, baud);
        QFETCH(QByteArray, baudBytes);
        TelnetCodec codec;
        LineSettings s;
        s.baud = baud;
        const QByteArray expected = hex("fffa2c0208fff0") + hex("fffa2c0301fff0") +
                                    hex("fffa2c0401fff0") + hex("fffa2c0501fff0") +
                                    hex("fffa2c01") + baudBytes + hex("fff0");
        QCOMPARE(codec.lineSettings(s).toHex(' '), expected.toHex(' '));
        QCOMPARE(codec.dtr(true).toHex(' '), hex("fffa2c0508fff0").toHex(' '));
        QCOMPARE(codec.dtr(false).toHex(' '), hex("fffa2c0509fff0").toHex(' '));
        // The server's answer is taken as the rate in force.
        QByteArray data, reply;
        const QByteArray answer = hex("fffa2c65") + baudBytes + hex("fff0");
        codec.receive(answer.constData(), int(answer.size()), &data, &reply);
        QCOMPARE(codec.baudAnswers(), 1);
        QCOMPARE(codec.answeredBaud(), baud);
        QVERIFY(data.isEmpty());
    }

    void rfc2217Port_setsTheLineWhenTheServerAgrees_andEscapesBothWays() {
        TcpPeer peer;
        QVERIFY(peer.listen());
        peer.onConnect = [&] { peer.send(hex(kAgree)); };
        Watched w;
        QCOMPARE(w.port.open(lineTo("rfc2217", peer.port()), 1024, 128), 0);
        QVERIFY(!w.port.isOpen());  // never blocks: the connection comes later
        LineSettings s;
        s.baud = 4800;
        QCOMPARE(w.port.setState(s), 0);
        QCOMPARE(w.port.setDtr(true), 0);
        QVERIFY(QTest::qWaitFor([&] { return w.port.isOpen(); }, 3000));
        QCOMPARE(w.opened, 1);
        QCOMPARE(w.port.write(hex("0204301812ffed")), 7);
        const QByteArray settings = TelnetCodec().lineSettings(s) + TelnetCodec().dtr(true);
        QVERIFY(QTest::qWaitFor([&] { return peer.got.contains(hex("0204301812ffffed")); }, 3000));
        QVERIFY2(peer.got.contains(settings), peer.got.toHex(' ').constData());
        QVERIFY(peer.got.indexOf(settings) < peer.got.indexOf(hex("0204301812ffffed")));
        peer.send(hex("06ffff15"));
        QByteArray got;
        QVERIFY(QTest::qWaitFor(
            [&] {
                got += w.readAll();
                return got.size() >= 3;
            },
            3000));
        QCOMPARE(got.toHex(' '), hex("06ff15").toHex(' '));
        QCOMPARE(w.lost + w.faults, 0);
    }
    // Each way a line can fail to come up is one lost-device report, however often the
    // session tries again; the reason names the line and what went wrong.
    void unreachableLine_isReportedOnce_withTheReason_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reason");
        for (const char* scheme : {"tcp", "rfc2217"}) {
            QTest::addRow("%s nothing listening", scheme) << scheme << "none"
                                                          << "Connection refused";
            QTest::addRow("%s host unknown", scheme) << scheme << "unknown"
                                                     << "";
        }
        QTest::addRow("rfc2217 silent server") << "rfc2217"
                                               << "silent"
                                               << "COM-PORT option";
    }
    void unreachableLine_isReportedOnce_withTheReason() {
        QFETCH(QString, scheme);
        QFETCH(QString, server);
        QFETCH(QString, reason);
        TcpPeer peer;
        const ClosedPort closed;
        QString line;
        if (server == "unknown") {
            line = scheme + "://no-such-camera-host.invalid:4001";
        } else if (server == "silent") {
            QVERIFY(peer.listen());
            line = lineTo(qPrintable(scheme), peer.port());
        } else {
            QVERIFY(closed.port() != 0);
            line = lineTo(qPrintable(scheme), closed.port());
        }
        Watched w;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w.port.open(line, 1024, 128), 0);
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(
            QTest::qWaitFor([&] { return w.lost == 1; }, NetworkPort::kConnectTimeoutMs + 2000));
        QVERIFY(!w.port.isOpen());
        QVERIFY2(w.port.failureDetail().startsWith(line + ": "),
                 qPrintable(w.port.failureDetail()));
        QVERIFY2(w.port.failureDetail().contains(reason), qPrintable(w.port.failureDetail()));
        // The reopen attempts that follow stay silent.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.port.open(line, 1024, 128), 0);
            QTest::qWait(server == "silent" ? 1200 : 300);
        }
        QCOMPARE(w.lost, 1);
        QCOMPARE(w.opened, 0);
        QCOMPARE(w.port.write("x"), -1);
        QCOMPARE(w.port.takeErrorWord(), quint16(0));  // the loss was the report
        // A frame written while a reopen attempt is still under way (a slow name lookup, a
        // server not yet answering) waits too, unreported.
        QCOMPARE(w.port.open(line, 1024, 128), 0);
        QCOMPARE(w.port.write("x"), -1);
        QCOMPARE(w.port.takeErrorWord(), quint16(0));
    }

    void malformedLine_isABadDeviceName() {
        NetworkPort port;
        QCOMPARE(port.open(QStringLiteral("tcp://camera-box"), 1024, 128), int(IE_BADID));
        QVERIFY(port.failureDetail().startsWith("tcp://camera-box: "));
    }

    void refusedOption_isOneFault_andTheLineStillCarriesBytes() {
        TcpPeer peer;
        QVERIFY(peer.listen());
        peer.onConnect = [&] { peer.send(hex("fffe2c")); };
        Watched w;
        const QString line = lineTo("rfc2217", peer.port());
        w.port.open(line, 1024, 128);
        QVERIFY(QTest::qWaitFor([&] { return w.port.isOpen(); }, 3000));
        QTRY_COMPARE(w.faults, 1);
        QCOMPARE(w.port.takeErrorWord(), quint16(CE_MODE));
        QVERIFY2(w.port.failureDetail().contains("refused the COM-PORT option"),
                 qPrintable(w.port.failureDetail()));
        LineSettings s;
        QCOMPARE(w.port.setState(s), 0);
        QCOMPARE(w.port.write(hex("0204")), 2);
        QVERIFY(QTest::qWaitFor([&] { return peer.got.endsWith(hex("0204")); }, 3000));
        QVERIFY(!peer.got.contains(hex("fffa2c")));  // no settings to a server that said no
        // A connection again after a drop is refused again: still the one report.
        peer.conn->abort();
        QTRY_COMPARE(w.lost, 1);
        w.port.open(line, 1024, 128);
        QVERIFY(QTest::qWaitFor([&] { return w.port.isOpen(); }, 3000));
        QTest::qWait(200);
        QCOMPARE(w.faults, 1);
    }

    void droppedConnection_firstDeliversWhatArrived_thenIsLostOnce() {
        TcpPeer peer;
        QVERIFY(peer.listen());
        Watched w;
        w.port.open(lineTo("tcp", peer.port()), 1024, 128);
        QVERIFY(QTest::qWaitFor([&] { return w.port.isOpen(); }, 3000));
        peer.send(hex("06"));
        // The link reads on this notification, not on its next tick.
        QTRY_COMPARE(w.readyReads, 1);
        peer.vanish();
        QTest::qWait(200);
        // The camera's last ACK is read before the loss counts.
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.readAll(), hex("06"));
        QTRY_COMPARE(w.lost, 1);
        QVERIFY(!w.port.isOpen());
        QVERIFY(w.port.failureDetail().contains("closed the connection"));
    }

    // In the panel the refusal is one box among the fixed texts, the reason on its own line.
    void refusedOption_inTheSession_isOneBoxWithTheReason() {
        TcpPeer peer;
        QVERIFY(peer.listen());
        peer.onConnect = [&] { peer.send(hex("fffe2c")); };
        auto* prompter = new ScriptedPrompter;
        Session s{std::make_unique<LinePort>(), std::unique_ptr<Prompter>(prompter)};
        Preferences prefs;
        prefs.networkLine = lineTo("rfc2217", peer.port());
        s.setPreferences(prefs);
        s.OpenPort();
        QTRY_VERIFY(!s.offline());
        QTRY_COMPARE(s.linkBoxes.open().size(), 1);
        QCOMPARE(s.linkBoxes.open()[0].text,
                 "要求された通信モードをデバイスがサポートしていない\r\n" + prefs.networkLine +
                     ": the server refused the COM-PORT option (RFC 2217); the line keeps the "
                     "server's own settings");
        QCOMPARE(s.linkBoxes.open()[0].type, Prompter::Plain);
        QVERIFY(prompter->boxes.isEmpty());
        // Setup confirmed: closed and opened again on the same line, and no second box.
        s.ClosePort();
        s.OpenPort();
        QTRY_VERIFY(!s.offline());
        QTest::qWait(200);
        QCOMPARE(s.linkBoxes.open().size(), 1);
        QCOMPARE(s.linkBoxes.open()[0].count, 1);
    }

    // A line set as the preference (or in ORVX_COM1) takes the place of the COM port; losing
    // it is the device-loss case of a local port: one box, the queue held, a new connection
    // every second, the head frame once more when it is back.
    void sessionOnANetworkLine_holdsTheQueueWhileItIsGone_andSendsTheHeadAgain_data() {
        QTest::addColumn<bool>("byEnvironment");
        QTest::newRow("preference") << false;
        QTest::newRow("ORVX_COM1") << true;
    }
    void sessionOnANetworkLine_holdsTheQueueWhileItIsGone_andSendsTheHeadAgain() {
        QFETCH(bool, byEnvironment);
        TcpPeer peer;
        QVERIFY(peer.listen());
        const quint16 port = peer.port();
        auto* prompter = new ScriptedPrompter;
        auto* linePort = new LinePort;
        Session s{std::unique_ptr<SerialPort>(linePort), std::unique_ptr<Prompter>(prompter)};
        Preferences prefs;
        const auto unset = qScopeGuard([] { qunsetenv("ORVX_COM1"); });
        if (byEnvironment)
            qputenv("ORVX_COM1", lineTo("tcp", port).toLatin1());
        else
            prefs.networkLine = lineTo("tcp", port);
        s.setPreferences(prefs);
        QSignalSpy state(&s, &Session::linkStateChanged);
        s.OpenPort();
        QVERIFY(linePort->onNetwork());
        QTRY_VERIFY(!s.offline());
        QVERIFY(state.count() >= 2);  // offline while connecting, then online
        QVERIFY(!s.conditionLine().endsWith("OFFLINE"));

        s.link.ackWaitTick();  // the waits start from "none awaited"
        s.link.answerWaitTick();
        s.link.QueueWriteFrame(0x30, 0x18, 1, 0);
        s.link.tick();
        QTRY_COMPARE(peer.got.size(), 8);
        const QByteArray head = peer.got;
        peer.vanish();
        QTRY_VERIFY(s.offline());
        QTRY_COMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes[0].text, "デバイスをオープンできない\n" + lineTo("tcp", port) +
                                              ": the server closed the connection");
        QVERIFY(s.conditionLine().endsWith("OFFLINE"));
        s.link.QueueWriteFrame(0x30, 0x1A, 2, 0);
        for (int i = 0; i < 30; ++i) {  // 1.2 s of ticks: no time-outs while it is gone
            s.link.tick();
            s.link.ackWaitTick();
            QTest::qWait(40);
        }
        QCOMPARE(s.link.queueLength(), 2);
        QCOMPARE(prompter->boxes.size(), 1);

        peer.got.clear();
        QVERIFY(peer.listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(!s.offline(), 5000);
        // The line has to be quiet before the head goes again: a reply to it may still come.
        s.link.tick();
        QTest::qWait(50);
        QCOMPARE(peer.got.size(), 0);
        QTest::qWait(kLateReplyGuardMs);
        s.link.tick();
        QTRY_COMPARE(peer.got, head);  // the head frame again, and only it until its ACK
        peer.send(hex("06"));
        QTest::qWait(50);
        s.link.tick();
        // That ACK counts once the line stayed quiet after it.
        QTest::qWait(kLateReplyQuietMs + 20);
        s.link.tick();
        QTRY_COMPARE(peer.got.size(), 16);
        QCOMPARE(s.link.queueLength(), 1);
        QCOMPARE(prompter->boxes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(NetworkTest)
#include "test_network.moc"
