// The tally listener: what the lamps of the nine camera positions show for the packets a mixer
// sends, with the addresses, screens and lamp meanings of the preferences; and the listener on
// real loopback sockets: UDP and TCP, the allow-list, a flood, silence, a port that is taken.
#include <QtTest>

#include <QSettings>
#include <QTcpSocket>
#include <QUdpSocket>

#include "app/tally/TallyService.h"
#include "support/SimProcess.h"
#include "support/TallyPackets.h"

using namespace orvex;
using namespace orvex::test;

// Checks TallyService through the nine-letter word that ::lamps() reads from it. The table test
// hands built bytes straight to takeDatagram(), so it covers decoding, address mapping and lamp
// choice without a sender; most other tests send through loopback sockets and poll with
// QTRY_COMPARE, which runs the event loop until the packet has been taken. configure() has to come
// first, because the port to send to is only known afterwards. Services are local to a test, or to
// a pass of its loop, so no lamp state or counter carries over. The metatype declarations let the
// configuration types serve as QTest columns.
Q_DECLARE_METATYPE(orvex::TallyConfig)
Q_DECLARE_METATYPE(orvex::TallyProtocol)

namespace {

// Builds one 18-byte packet: header, control byte, sixteen blanks. The low four bits of the
// control byte are tallies 1 to 4, so umd31(2, 0x02) gives 82h 32h and lights tally 2 of address
// 2. The address must stay within 0 to 126 to make a valid header.
QByteArray umd31(int address, int tallies) {
    QByteArray p;
    p.append(static_cast<char>(0x80 + address));
    p.append(static_cast<char>(0x30 | tallies));
    p.append(QByteArray(16, ' '));
    return p;
}

// The nine lamps in one word: P programme, V preview, - off, ? no tally, blank none.
QString lamps(const TallyService& t) {
    QString out;
    for (int c = 0; c < kCameras; ++c) {
        // There is no default branch: a lamp value outside these five would add no letter, and the
        // word would come out shorter than the nine letters the tests compare with.
        switch (t.lamp(c)) {
            case TallyLamp::None:
                out += QLatin1Char(' ');
                break;
            case TallyLamp::NoTally:
                out += QLatin1Char('?');
                break;
            case TallyLamp::Off:
                out += QLatin1Char('-');
                break;
            case TallyLamp::Preview:
                out += QLatin1Char('V');
                break;
            case TallyLamp::Programme:
                out += QLatin1Char('P');
                break;
        }
    }
    return out;
}

const QHostAddress kLoopback(QHostAddress::LocalHost);

// Port 0 lets the system pick a free port, so tests can run side by side without clashing. Senders
// must therefore read t.port() after configure() instead of using the port in the configuration.
TallyConfig listening(TallyProtocol protocol) {
    TallyConfig c;
    c.enabled = true;
    c.protocol = protocol;
    c.port = 0;
    return c;
}

}  // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. The member lamps() hides the free function, which is why the tests call
// ::lamps(t).
class TestTallyListener : public QObject {
    Q_OBJECT
private slots:
    void lamps_data();
    void lamps();
    void offByDefault_listensToNothing();
    void udp_followsCutsFromRealSockets();
    void tcp_packetsSplitAcrossWritesAndClients();
    void allowList_otherSendersChangeNothing();
    void flood_isCutToTheRate();
    void silence_showsNoTallyAndKeepsTheGuard();
    void takenPort_isReported();
    void preferences_roundTripAndRefuseNonsense();
    void camsim_playsCutsTheListenerFollows_data();
    void camsim_playsCutsTheListenerFollows();
};

void TestTallyListener::lamps_data() {
    QTest::addColumn<TallyConfig>("config");
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<QString>("expected");

    const TallyConfig v5 = listening(TallyProtocol::Umd5Udp);
    // An enabled listener that has accepted nothing shows no tally rather than off, so a missing
    // mixer cannot be mistaken for a camera that is not in use.
    QTest::newRow("before any packet") << v5 << QList<QByteArray>{} << "?????????";
    // By default camera n follows index n, starting at 0: index 1 lands on the second letter. The
    // first accepted packet also turns the cameras it does not name from ? to -.
    QTest::newRow("right red, left green")
        << v5 << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}, {2, kLeftGreen}})} << "-PV------";
    QTest::newRow("amber is both: shown as programme")
        << v5 << QList<QByteArray>{Umd5Packet(0, {{3, kAmber}})} << "---P-----";
    QTest::newRow("a cut: the next packet moves programme")
        << v5
        << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}, {2, kLeftGreen}}),
                             Umd5Packet(0, {{1, kLeftGreen}, {2, kRightRed}})}
        << "-VP------";
    // State is held per camera: the second packet names only index 4, and camera 1 must still show
    // the programme it got from the first.
    QTest::newRow("cameras not named keep their state")
        << v5
        << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}}), Umd5Packet(0, {{4, kRightGreen}})}
        << "-P--V----";
    QTest::newRow("every display")
        << v5 << QList<QByteArray>{Umd5Packet(0, {{0xFFFF, kLeftRed}})} << "PPPPPPPPP";
    QTest::newRow("text tally is not a lamp by default")
        << v5 << QList<QByteArray>{Umd5Packet(0, {{1, kTextRed}})} << "---------";
    TallyConfig text = v5;
    text.lamp = Umd5Lamp::Text;
    QTest::newRow("text tally chosen")
        << text << QList<QByteArray>{Umd5Packet(0, {{1, kTextRed}})} << "-P-------";
    TallyConfig left = v5;
    left.lamp = Umd5Lamp::Left;
    // With the left lamp chosen, the red right lamp of index 1 counts for nothing, so camera 1 is
    // off and only camera 2 shows programme.
    QTest::newRow("left lamp chosen: the right is not read")
        << left << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}, {2, kLeftRed}})} << "--P------";
    TallyConfig mapped = v5;
    // Camera 0 keeps index 0 and cameras 1 to 8 move to 11 to 18. Camera 2 is also tied to screen
    // 5, while the others keep the default screen setting.
    mapped.address = {0, 11, 12, 13, 14, 15, 16, 17, 18};
    mapped.screen[2] = 5;
    // On screen 0, index 1 belongs to no camera, 11 lights camera 1, and 12 is passed over because
    // camera 2 wants screen 5. Index 13 on screen 5 still reaches camera 3, which is tied to no
    // screen.
    QTest::newRow("own indexes and a screen")
        << mapped
        << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}, {11, kRightRed}, {12, kRightRed}}),
                             Umd5Packet(5, {{13, kRightGreen}})}
        << "-P-V-----";
    // Screen 5 sets camera 2 to programme and the green from screen 7 must not overwrite it.
    // Screen FFFFh addresses every screen, so index 11 turns camera 1 to preview.
    QTest::newRow("screen given: only its screen and every screen")
        << mapped
        << QList<QByteArray>{Umd5Packet(5, {{12, kRightRed}}), Umd5Packet(7, {{12, kRightGreen}}),
                             Umd5Packet(0xFFFF, {{11, kRightGreen}})}
        << "-VP------";
    // Dropping the last byte makes the byte count disagree with the length. The whole packet is
    // refused, so camera 2 stays off and camera 1 keeps its programme.
    QTest::newRow("a malformed packet changes nothing")
        << v5
        << QList<QByteArray>{Umd5Packet(0, {{1, kRightRed}}),
                             Umd5Packet(0, {{2, kRightRed}}).chopped(1)}
        << "-P-------";

    const TallyConfig v31 = listening(TallyProtocol::Umd31);
    // 0x0C sets tallies 3 and 4, which by default mean neither programme nor preview, so camera 3
    // is off although its tally bits are not zero.
    QTest::newRow("3.1: tally 1 programme, tally 2 preview")
        << v31 << QList<QByteArray>{umd31(1, 0x01) + umd31(2, 0x02) + umd31(3, 0x0C)}
        << "-PV------";
    // Tally numbers count from 1, which leaves 0 free to mean that no tally is used for that
    // purpose.
    TallyConfig swapped = v31;
    swapped.programmeTally = 3;
    swapped.previewTally = 0;
    // 0x06 sets tallies 2 and 3: tally 3 makes camera 2 programme, and tally 2 no longer means
    // preview. Tally 1 of address 1 now lights nothing.
    QTest::newRow("3.1: tally 3 programme, no preview")
        << swapped << QList<QByteArray>{umd31(1, 0x01) + umd31(2, 0x06)} << "--P------";
    // The first two bytes, 81h 31h, read as a little-endian byte count of 12673, far from the 18
    // bytes received. A refused packet is no sign of a mixer, so the lamps stay at ? instead of
    // going to -.
    QTest::newRow("3.1 bytes on a 5.0 listener are malformed")
        << v5 << QList<QByteArray>{umd31(1, 0x01)} << "?????????";
}

void TestTallyListener::lamps() {
    QFETCH(TallyConfig, config);
    QFETCH(QList<QByteArray>, datagrams);
    QFETCH(QString, expected);
    TallyService t;
    QVERIFY(t.configure(config));
    // The sender's address goes in with the bytes because the service judges senders too; here it
    // is loopback, with the allow-list at its default.
    for (const QByteArray& d : datagrams)
        t.takeDatagram(d, kLoopback);
    QCOMPARE(::lamps(t), expected);
}

void TestTallyListener::offByDefault_listensToNothing() {
    TallyService t;
    // Configuring a disabled listener counts as success even though nothing is opened, so the
    // return value alone does not tell whether it listens; listening() does.
    QVERIFY(t.configure(TallyConfig{}));
    QVERIFY(!t.listening());
    t.takeDatagram(Umd5Packet(0, {{1, kRightRed}}), kLoopback);
    // A disabled listener shows blanks, not question marks, and bytes handed to it directly change
    // neither the lamps nor onAir().
    QCOMPARE(::lamps(t), QStringLiteral("         "));
    QVERIFY(!t.onAir(1));
    QCOMPARE(TallyConfig{}.listenAddress, QStringLiteral("127.0.0.1"));
}

void TestTallyListener::udp_followsCutsFromRealSockets() {
    for (const TallyProtocol protocol : {TallyProtocol::Umd5Udp, TallyProtocol::Umd31}) {
        TallyService t;
        QVERIFY(t.configure(listening(protocol)));
        QVERIFY(t.listening());
        QUdpSocket mixer;
        QSignalSpy changed(&t, &TallyService::changed);
        const bool v5 = protocol == TallyProtocol::Umd5Udp;
        mixer.writeDatagram(
            v5 ? Umd5Packet(0, {{1, kRightRed}, {2, kLeftGreen}}) : umd31(1, 0x01) + umd31(2, 0x02),
            kLoopback, t.port());
        QTRY_COMPARE(::lamps(t), QStringLiteral("-PV------"));
        QVERIFY(t.onAir(1) && !t.onAir(2));
        // DLE/STX framing is understood on UDP too.
        mixer.writeDatagram(v5 ? Umd5Framed(Umd5Packet(0, {{1, kLeftGreen}, {2, kRightRed}}))
                               : umd31(1, 0x02) + umd31(2, 0x01),
                            kLoopback, t.port());
        QTRY_COMPARE(::lamps(t), QStringLiteral("-VP------"));
        // Counted per datagram, not per packet: in the 3.1 pass each datagram carries two packets,
        // and the total is still 2.
        QCOMPARE(t.counters().accepted, 2);
        QVERIFY(changed.size() >= 2);
    }
}

void TestTallyListener::tcp_packetsSplitAcrossWritesAndClients() {
    TallyService t;
    // Index FEh and screen FEh: both doubled on the wire.
    TallyConfig c = listening(TallyProtocol::Umd5Tcp);
    c.address[3] = 0xFE;
    c.screen[3] = 0xFE;
    QVERIFY(t.configure(c));
    QTcpSocket first;
    first.connectToHost(kLoopback, t.port());
    QVERIFY(first.waitForConnected(3000));
    const QByteArray stream = Umd5Framed(Umd5Packet(0xFE, {{0xFE, kRightRed}})) +
                              Umd5Framed(Umd5Packet(0, {{1, kRightGreen}, {2, kLeftGreen}}));
    // Five-byte pieces cut through frames and fields. The flush and the short wait make it likely
    // that they arrive as separate reads, so the service has to keep an unfinished packet between
    // reads.
    for (int at = 0; at < stream.size(); at += 5) {
        first.write(stream.mid(at, 5));
        first.flush();
        QTest::qWait(1);
    }
    QTRY_COMPARE(::lamps(t), QStringLiteral("-VVP-----"));
    // A second mixer at the same time; junk before its packet is counted.
    QTcpSocket second;
    second.connectToHost(kLoopback, t.port());
    QVERIFY(second.waitForConnected(3000));
    // The first connection is still open here. The four junk bytes count as one malformed item,
    // not four, and the frame behind them is still found; together with the two packets of the
    // first stream that makes three accepted.
    second.write("junk" + Umd5Framed(Umd5Packet(0, {{4, kRightRed}})));
    QTRY_COMPARE(::lamps(t), QStringLiteral("-VVPP----"));
    QCOMPARE(t.counters().malformed, 1);
    QCOMPARE(t.counters().accepted, 3);
    // A mixer that connects, sends and goes for every display, eight displays at once.
    first.disconnectFromHost();
    std::vector<std::unique_ptr<QTcpSocket>> burst;
    for (int camera = 1; camera <= 8; ++camera) {
        // The sockets are held in the vector so that they outlive the loop: disconnectFromHost()
        // only closes once pending bytes are written, which may need the event loop that runs in
        // the QTRY_COMPARE below.
        burst.push_back(std::make_unique<QTcpSocket>());
        burst.back()->connectToHost(kLoopback, t.port());
        QVERIFY(burst.back()->waitForConnected(3000));
        burst.back()->write(
            Umd5Framed(Umd5Packet(0, {{camera, camera == 5 ? kRightRed : kLeftGreen}})));
        burst.back()->disconnectFromHost();
    }
    // Camera 3 listens to index FEh: it keeps its programme.
    QTRY_COMPARE(::lamps(t), QStringLiteral("-VVPVPVVV"));
    // A burst of short connections from one address must not be mistaken for a flood, since a
    // mixer may open one for each display.
    QCOMPARE(t.counters().flooded, 0);
}

void TestTallyListener::allowList_otherSendersChangeNothing() {
    for (const TallyProtocol protocol : {TallyProtocol::Umd5Udp, TallyProtocol::Umd5Tcp}) {
        TallyConfig c = listening(protocol);
        // Listening on all interfaces lets senders with different loopback addresses reach the
        // same port, so that only the allow-list decides between them.
        c.listenAddress = QStringLiteral("0.0.0.0");
        c.allowList = {QStringLiteral("127.0.0.2")};
        TallyService t;
        QVERIFY(t.configure(c));
        const QByteArray packet = Umd5Packet(0, {{1, kRightRed}});
        // Binding before sending fixes the source address, which is what the allow-list looks at.
        // The machine must accept the second loopback address as a local one, otherwise bind()
        // fails and the test with it.
        auto sendFrom = [&](const QHostAddress& from, const QByteArray& bytes) {
            if (protocol == TallyProtocol::Umd5Udp) {
                QUdpSocket s;
                QVERIFY(s.bind(from, 0));
                s.writeDatagram(bytes, kLoopback, t.port());
            } else {
                QTcpSocket s;
                QVERIFY(s.bind(from, 0));
                s.connectToHost(kLoopback, t.port());
                QVERIFY(s.waitForConnected(3000));
                s.write(Umd5Framed(bytes));
                QVERIFY(s.waitForBytesWritten(1000));
                // The socket is destroyed at the end of this block, so the event loop gets a
                // moment to handle the connection and its bytes while the socket still exists.
                QTest::qWait(20);
            }
        };
        sendFrom(kLoopback, packet);
        // One refusal is expected in both passes, whether a datagram or a connection was turned
        // away. The lamps stay at ?, so a refused sender does not even count as a mixer being
        // present.
        QTRY_COMPARE(t.counters().refused, 1);
        QCOMPARE(::lamps(t), QStringLiteral("?????????"));
        QCOMPARE(t.counters().lastRefused, QStringLiteral("127.0.0.1"));
        sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), packet);
        QTRY_COMPARE(::lamps(t), QStringLiteral("-P-------"));
        QCOMPARE(t.counters().accepted, 1);
    }
}

void TestTallyListener::flood_isCutToTheRate() {
    TallyService t;
    QVERIFY(t.configure(listening(TallyProtocol::Umd5Udp)));
    QUdpSocket flooder;
    const QByteArray packet = Umd5Packet(0, {{1, kRightRed}});
    // Keep this a multiple of kBatch. The loop sends whole batches only, and a remainder left
    // unsent would make the lower bound on flooded packets too high.
    constexpr int kSent = 3 * TallyService::kPacketsPerSecond;
    constexpr int kBatch = 50;  // well within what the socket buffers: the kernel drops none
    QElapsedTimer elapsed;
    elapsed.start();
    for (int sent = kBatch; sent <= kSent; sent += kBatch) {
        for (int i = 0; i < kBatch; ++i)
            flooder.writeDatagram(packet, kLoopback, t.port());
        // Waiting for the exact sum keeps at most one batch in flight and proves that each packet
        // was either accepted or counted as flooded, with none lost on the way.
        QTRY_COMPARE(t.counters().accepted + t.counters().flooded, sent);
    }
    // The service's clock counts whole milliseconds: its readings at the first and the last
    // packet can lie one tick further apart than this measure of the whole.
    const qint64 allowed = TallyService::kPacketsPerSecond +
                           (elapsed.elapsed() + 1) * TallyService::kPacketsPerSecond / 1000;
    QVERIFY2(t.counters().accepted <= allowed,
             qPrintable(QStringLiteral("%1 accepted, %2 allowed in %3 ms")
                            .arg(t.counters().accepted)
                            .arg(allowed)
                            .arg(elapsed.elapsed())));
    QVERIFY(t.counters().flooded >= kSent - allowed);
    QCOMPARE(::lamps(t), QStringLiteral("-P-------"));
}

void TestTallyListener::silence_showsNoTallyAndKeepsTheGuard() {
    TallyConfig c = listening(TallyProtocol::Umd5Udp);
    c.silenceMs = 150;
    TallyService t;
    QVERIFY(t.configure(c));
    t.takeDatagram(Umd5Packet(0, {{1, kRightRed}}), kLoopback);
    QCOMPARE(::lamps(t), QStringLiteral("-P-------"));
    // The spy is created after the first packet, so the single signal it counts is the one for
    // falling silent: one for the whole change, not one per camera.
    QSignalSpy changed(&t, &TallyService::changed);
    QTRY_COMPARE(::lamps(t), QStringLiteral("?????????"));
    QCOMPARE(changed.size(), 1);
    QVERIFY2(t.onAir(1), "a silent mixer does not take camera 1 off air for the guard");
    // This packet names only camera 2, yet camera 1 returns as programme: silence hides the
    // remembered state from the lamps but does not erase it.
    t.takeDatagram(Umd5Packet(0, {{2, kRightRed}}), kLoopback);
    QCOMPARE(::lamps(t), QStringLiteral("-PP------"));

    // 0 trusts the last state for ever.
    c.silenceMs = 0;
    // Configuring again drops the remembered state: camera 2 was on programme before and is off in
    // the final comparison. The 300 ms wait is twice the earlier limit, so a timer left running
    // would show.
    QVERIFY(t.configure(c));
    t.takeDatagram(Umd5Packet(0, {{1, kRightRed}}), kLoopback);
    QTest::qWait(300);
    QCOMPARE(::lamps(t), QStringLiteral("-P-------"));
}

void TestTallyListener::takenPort_isReported() {
    QUdpSocket holder;
    QVERIFY(holder.bind(kLoopback, 0));
    TallyConfig c = listening(TallyProtocol::Umd31);
    // The 3.1 listener uses UDP, so a UDP socket holding the same address and port is a real
    // conflict. The message must name both port and protocol for the operator to find the clash.
    c.port = holder.localPort();
    TallyService t;
    QString error;
    QVERIFY(!t.configure(c, &error));
    QVERIFY(!t.listening());
    QVERIFY2(error.contains(QString::number(c.port)) && error.contains(QLatin1String("tsl3.1")),
             qPrintable(error));
    c.listenAddress = QStringLiteral("192.0.2.1");  // an address this machine does not have
    // Back to port 0, so that only the address can be the reason for this failure.
    c.port = 0;
    QVERIFY(!t.configure(c, &error));
    QVERIFY2(error.contains(QLatin1String("192.0.2.1")), qPrintable(error));
}

void TestTallyListener::preferences_roundTripAndRefuseNonsense() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    TallyConfig c;
    c.enabled = true;
    c.protocol = TallyProtocol::Umd5Tcp;
    c.listenAddress = QStringLiteral("0.0.0.0");
    c.port = 9800;
    c.allowList = {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.6")};
    c.lamp = Umd5Lamp::Right;
    c.programmeTally = 2;
    c.previewTally = 0;
    // 300 does not fit in a byte, so the round trip also shows that indexes are stored at their
    // full 16-bit width.
    c.address = {10, 11, 12, 13, 14, 15, 16, 17, 300};
    c.screen = {kAnyScreen, 1, 1, 2, 2, kAnyScreen, kAnyScreen, kAnyScreen, 9};
    // The preference is kept in seconds, so 2500 ms has to survive as the fraction 2.5; saving
    // whole seconds would break the comparison below.
    c.silenceMs = 2500;
    c.guard = GuardMode::Block;
    {
        // The inner block ends the life of the QSettings object, which writes its changes to the
        // file before the next object reads it.
        QSettings s(file, QSettings::IniFormat);
        c.save(s);
    }
    TallyConfig back;
    back.load(QSettings(file, QSettings::IniFormat));
    QVERIFY(back == c);

    {
        // These values overwrite single keys of the sound file saved above, so the remaining keys
        // are still valid when it is loaded again.
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("tally/protocol"), QStringLiteral("tsl9"));
        s.setValue(QStringLiteral("tally/listenAddress"), QStringLiteral("not an address"));
        s.setValue(QStringLiteral("tally/port"), 70000);
        s.setValue(QStringLiteral("tally/addresses"), QStringLiteral("1,2,3"));
        // Nine entries, as required, but 70000 is beyond a 16-bit screen number; the list read
        // back must equal the defaults in all nine places. The addresses above fail on their count
        // instead, three where nine are needed.
        s.setValue(QStringLiteral("tally/screens"),
                   QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "70000"});
        s.setValue(QStringLiteral("tally/silenceSeconds"), -1);
        s.setValue(QStringLiteral("tally/guard"), QStringLiteral("sometimes"));
        s.setValue(QStringLiteral("tally/programmeTally"), 5);
    }
    // Loaded into a fresh object: a refused key has to leave the default in place without spoiling
    // its neighbours or failing the whole load.
    TallyConfig odd;
    odd.load(QSettings(file, QSettings::IniFormat));
    const TallyConfig defaults;
    QCOMPARE(odd.protocol, defaults.protocol);
    QCOMPARE(odd.listenAddress, defaults.listenAddress);
    QCOMPARE(odd.port, defaults.port);
    QVERIFY(odd.address == defaults.address);
    QVERIFY(odd.screen == defaults.screen);
    QCOMPARE(odd.silenceMs, defaults.silenceMs);
    QCOMPARE(odd.guard, defaults.guard);
    QCOMPARE(odd.programmeTally, defaults.programmeTally);
    QVERIFY(odd.enabled);  // what was sound stays
}

void TestTallyListener::camsim_playsCutsTheListenerFollows_data() {
    QTest::addColumn<TallyProtocol>("protocol");
    QTest::addColumn<QString>("wire");
    QTest::newRow("3.1") << TallyProtocol::Umd31 << "tsl3.1";
    QTest::newRow("5.0 over UDP") << TallyProtocol::Umd5Udp << "tsl5-udp";
    QTest::newRow("5.0 over TCP") << TallyProtocol::Umd5Tcp << "tsl5-tcp";
}

// The simulator's tally output, built apart from these parsers, against the listener.
void TestTallyListener::camsim_playsCutsTheListenerFollows() {
    QFETCH(TallyProtocol, protocol);
    QFETCH(QString, wire);
    TallyService t;
    // The service is configured before the simulator starts, because its port goes on the
    // simulator's command line.
    QVERIFY(t.configure(listening(protocol)));
    QTemporaryDir dir;
    test::SimProcess sim(QStringLiteral(CAMSIM_EXE), dir.path());
    QVERIFY(sim.start({QStringLiteral("--tally-to"), QStringLiteral("127.0.0.1:%1").arg(t.port()),
                       QStringLiteral("--tally-protocol"), wire, QStringLiteral("--tally-script"),
                       QStringLiteral("1/2@0,2/1@400;800"), QStringLiteral("--tally-refresh"),
                       QStringLiteral("100")}));
    // In the script, 1/2 is programme on camera 1 with preview on camera 2, and 2/1 the reverse.
    // Seeing the first picture again in the second lap shows that the script repeats and that the
    // listener follows each cut back.
    for (int lap = 0; lap < 2; ++lap) {
        QTRY_COMPARE(::lamps(t), QStringLiteral("-PV------"));
        QTRY_COMPARE(::lamps(t), QStringLiteral("-VP------"));
    }
    QCOMPARE(t.counters().malformed, 0);
    QCOMPARE(sim.stop(), 0);
}

// Supplies a QCoreApplication, whose event loop the sockets and timers need, without requiring a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestTallyListener)
#include "test_tally_listener.moc"
