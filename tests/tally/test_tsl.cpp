// The two tally protocols from their bytes: packets as mixers and routers send them (the 5.0
// rows marked "sender" are what the npm tsl-umd-v5 package builds), and the ways a packet can be
// out of shape.
#include <QtTest>

#include "app/tally/TslUmd.h"

using namespace orvex::tally;

// Feeds byte strings written out by hand to the parsers and compares the result, flattened to one
// line of text, with the table. ParseUmd31 and ParseUmd5Datagram take a whole datagram, the latter
// bare or wrapped in DLE/STX. Umd5StreamReader takes reads cut at arbitrary places and returns
// unwrapped packets, which then go through ParseUmd5. Parsing is all or nothing: a malformed
// datagram yields no displays, even if its first ones were sound.
Q_DECLARE_METATYPE(orvex::tally::Verdict)

namespace {

// The blanks only group the fields for the reader. fromHex() skips characters that are not hex
// digits without an error, so a typing mistake in a row changes the bytes silently.
QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// A 3.1 packet: header, control, 16 characters padded with blanks.
QByteArray packet31(int address, int control, const char* text) {
    QByteArray p;
    p.append(static_cast<char>(0x80 + address));
    p.append(static_cast<char>(control));
    // The last argument cuts text longer than 16 characters, so the result is 18 bytes for any
    // text and rows of a wrong length have to add or remove bytes themselves.
    p.append(QByteArray(text).leftJustified(16, ' ', true));
    return p;
}

// "index:left/right:text" per display, for comparing in one line.
QString describe(const Umd5Packet& p) {
    // Lamps appear as numbers, left before right: 0 off, 1 red, 2 green, 3 amber. A packet without
    // displays gives an empty string, which is what the refused rows expect.
    QStringList out;
    for (const Umd5Display& d : p.displays)
        out << QStringLiteral("%1:%2/%3:%4")
                   .arg(d.index)
                   .arg(d.leftLamp)
                   .arg(d.rightLamp)
                   .arg(d.text);
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestTsl : public QObject {
    Q_OBJECT
private slots:
    void umd31_data();
    void umd31();
    void umd5_data();
    void umd5();
    void umd5Stream_data();
    void umd5Stream();
    void umd5Stream_anySplitGivesTheSamePackets();
};

void TestTsl::umd31_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<Verdict>("verdict");
    // "address:tallies:brightness:text" per display
    QTest::addColumn<QString>("displays");

    // The control byte 31h is 0011 0001 in binary: the low four bits hold tally 1 and the next two
    // brightness 3. The trailing blanks of the text are dropped.
    QTest::newRow("camera 1 on tally 1, full brightness")
        << hex("81 31 43 41 4D 20 31 20 20 20 20 20 20 20 20 20 20 20") << Verdict::Accepted
        << "1:1:3:CAM 1";
    // The tallies are reported as a bit mask: 0Ah has bits 1 and 3 set, for tallies 2 and 4, and
    // is expected as 10.
    QTest::newRow("address 0, tallies 2 and 4")
        << packet31(0, 0x0A, "STUDIO A") << Verdict::Accepted << "0:10:0:STUDIO A";
    QTest::newRow("highest address") << packet31(126, 0x01, "") << Verdict::Accepted << "126:1:0:";
    // Some senders fill up with NULs instead of blanks; the text must end at the first of them.
    QTest::newRow("text padded with NULs")
        << hex("83 32 56 54 00 00 00 00 00 00 00 00 00 00 00 00 00 00") << Verdict::Accepted
        << "3:2:3:VT";
    QTest::newRow("bit 6 reserved is ignored")
        << packet31(4, 0x41, "X") << Verdict::Accepted << "4:1:0:X";
    QTest::newRow("two packets in one datagram")
        << packet31(1, 0x31, "CAM 1") + packet31(2, 0x32, "CAM 2") << Verdict::Accepted
        << "1:1:3:CAM 1 2:2:3:CAM 2";

    QTest::newRow("empty") << QByteArray() << Verdict::Malformed << "";
    QTest::newRow("one byte short") << packet31(1, 1, "A").left(17) << Verdict::Malformed << "";
    QTest::newRow("one byte over") << packet31(1, 1, "A") + 'x' << Verdict::Malformed << "";
    QTest::newRow("header without bit 7")
        << hex("01 31") + QByteArray(16, ' ') << Verdict::Malformed << "";
    QTest::newRow("address 127") << hex("FF 31") + QByteArray(16, ' ') << Verdict::Malformed << "";
    QTest::newRow("control byte with bit 7") << packet31(1, 0x81, "A") << Verdict::Malformed << "";
    // The length is a correct 18 bytes, but 82h inside the text has bit 7 set, which only a header
    // may have. Without this check, packets that lost their alignment would be read as text.
    QTest::newRow("a header inside the text")
        << hex("81 31 41 82 31") + QByteArray(13, ' ') << Verdict::Malformed << "";
    QTest::newRow("a bad second packet drops the first too")
        << packet31(1, 0x31, "CAM 1") + hex("02 31") + QByteArray(16, ' ') << Verdict::Malformed
        << "";
}

void TestTsl::umd31() {
    QFETCH(QByteArray, datagram);
    QFETCH(Verdict, verdict);
    QFETCH(QString, displays);
    const Umd31Datagram d = ParseUmd31(datagram);
    QCOMPARE(d.verdict, verdict);
    // An accepted datagram carries no problem text, and a refused one must say what was wrong.
    QCOMPARE(d.problem.isEmpty(), verdict == Verdict::Accepted);
    QStringList got;
    for (const Umd31Display& x : d.displays)
        got << QStringLiteral("%1:%2:%3:%4")
                   .arg(x.address)
                   .arg(x.tallies)
                   .arg(x.brightness)
                   .arg(x.text);
    QCOMPARE(got.join(QLatin1Char(' ')), displays);
}

void TestTsl::umd5_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("displays");

    // The byte count is little-endian and leaves out its own two bytes: 15 is 4 for version, flags
    // and screen, 6 for index, control and text length, and 5 for the text. Control C1h has 1 in
    // bits 0 and 1, the right lamp.
    QTest::newRow("sender: index 1 right lamp red")
        << hex("0f00 00 00 0000 0100 c100 0500 43414d2031") << Verdict::Accepted << 0
        << "1:0/1:CAM 1";
    // E0h is 1110 0000 in binary: bits 4 and 5 hold 2, the left lamp in green, and the two bits
    // above them are brightness.
    QTest::newRow("sender: index 2 left lamp green")
        << hex("0f00 00 00 0000 0200 e000 0500 43414d2032") << Verdict::Accepted << 0
        << "2:2/0:CAM 2";
    // The byte count of 12 is taken before doubling, so FEh FEh counts once. F7h gives 3 for both
    // lamps; its text tally in bits 2 and 3 does not appear in the description.
    QTest::newRow("sender: DLE/STX wrapped, FEh doubled, amber both sides, screen 3")
        << hex("fe02 0c00 00 00 0300 fefe00 f700 0200 5654") << Verdict::Accepted << 3
        << "254:3/3:VT";
    QTest::newRow("sender: broadcast to every display of every screen, no text")
        << hex("0a00 00 00 ffff ffff 4000 0000") << Verdict::Accepted << kBroadcast << "65535:0/0:";
    // The count 28 is the 4-byte head plus messages of 8, 6 and 10 bytes. Each message is found
    // only by adding up the text lengths before it.
    QTest::newRow("three display messages")
        << hex("1c00 00 00 0100  0100 c100 0200 4331  0200 e000 0000  0300 0000 0400 4e4f4e45")
        << Verdict::Accepted << 1 << "1:0/1:C1 2:2/0: 3:0/0:NONE";
    // Bit 0 of the flags switches the text to little-endian UTF-16, and the text length still
    // counts bytes: 6 for three characters.
    QTest::newRow("unicode text") << hex("1000 00 01 0000 0500 1100 0600 ab30e130e930")
                                  << Verdict::Accepted << 0 << QString::fromUtf8("5:1/1:カメラ");
    // Bit 15 of the control word, 8001h here, marks the data as control data. Its four bytes are
    // skipped by their length, while the lamp bits are still read.
    QTest::newRow("control data instead of text")
        << hex("0e00 00 00 0000 0700 0180 0400 01020304") << Verdict::Accepted << 0 << "7:0/1:";
    QTest::newRow("header only, no display")
        << hex("0400 00 00 0000") << Verdict::Accepted << 0 << "";

    // Ignored differs from malformed: the bytes are in shape but of a kind this parser does not
    // handle. A problem text is still expected.
    QTest::newRow("version 1 is not known")
        << hex("0a00 01 00 0000 0100 0100 0000") << Verdict::Ignored << 0 << "";
    QTest::newRow("screen control")
        << hex("0a00 00 02 0000 0100 0100 0000") << Verdict::Ignored << 0 << "";

    QTest::newRow("shorter than the header")
        << hex("0300 00 00 00") << Verdict::Malformed << 0 << "";
    QTest::newRow("byte count too large")
        << hex("1000 00 00 0000 0100 c100 0000") << Verdict::Malformed << 0 << "";
    QTest::newRow("byte count too small")
        << hex("0800 00 00 0000 0100 c100 0000") << Verdict::Malformed << 0 << "";
    // The byte count of 7 is right, so only the check inside the message can catch this: three
    // bytes remain where a message needs six before its text.
    QTest::newRow("display message cut short")
        << hex("0700 00 00 0000 0100 c1") << Verdict::Malformed << 0 << "";
    QTest::newRow("text length past the end")
        << hex("0c00 00 00 0000 0100 c100 0500 4142") << Verdict::Malformed << 0 << "";
    QTest::newRow("odd UTF-16 length")
        << hex("0d00 00 01 0000 0100 c100 0300 414243") << Verdict::Malformed << 0 << "";
    QTest::newRow("a bad second message drops the first")
        << hex("0f00 00 00 0000 0100 c100 0000 0200 c100 09") << Verdict::Malformed << 0 << "";
    QTest::newRow("lone DLE in a wrapped datagram")
        << hex("fe02 0a00 00 00 0000 fe00 0100 0000") << Verdict::Malformed << 0 << "";
    QTest::newRow("wrapped datagram ending in DLE")
        << hex("fe02 0a00 00 00 0000 0100 0100 00fe") << Verdict::Malformed << 0 << "";
    // Count and text length agree, 2053 = 4 + 6 + 2043, so nothing but the limit on packet size
    // can refuse it. The text is appended in a lambda to keep the row a single expression.
    QTest::newRow("longer than a packet may be") << [] {
        QByteArray p = hex("0508 00 00 0000 0100 c100 fb07");
        return p + QByteArray(2043, 'A');
    }() << Verdict::Malformed << 0 << "";
}

void TestTsl::umd5() {
    QFETCH(QByteArray, datagram);
    QFETCH(Verdict, verdict);
    QFETCH(int, screen);
    QFETCH(QString, displays);
    const Umd5Packet p = ParseUmd5Datagram(datagram);
    QCOMPARE(p.verdict, verdict);
    QCOMPARE(p.problem.isEmpty(), verdict == Verdict::Accepted);
    // The screen is compared for accepted packets only; the zeros in the other rows are fillers.
    if (verdict == Verdict::Accepted)
        QCOMPARE(p.screen, screen);
    QCOMPARE(describe(p), displays);
}

void TestTsl::umd5Stream_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("discarded");

    const QByteArray one = hex("fe02 0f00 00 00 0000 0100 c100 0500 43414d2031");
    const QByteArray stuffed = hex("fe02 0c00 00 00 0300 fefe00 f700 0200 5654");
    QTest::newRow("one packet in one read") << QList<QByteArray>{one} << 1 << 0;
    QTest::newRow("two packets in one read") << QList<QByteArray>{one + stuffed} << 2 << 0;
    // The first nine bytes end with the first FEh of the doubled pair. The reader has to remember
    // it, or the second FEh would look like the start of a new sequence.
    QTest::newRow("split inside the doubled DLE")
        << QList<QByteArray>{stuffed.left(9), stuffed.mid(9)} << 1 << 0;
    QTest::newRow("split between DLE and STX")
        << QList<QByteArray>{one + stuffed.left(1), stuffed.mid(1)} << 2 << 0;
    QTest::newRow("junk before the first packet")
        << QList<QByteArray>{hex("0102 0304") + one} << 1 << 1;
    // The first ten bytes announce 15 but stop early. DLE/STX cannot occur inside a properly
    // doubled packet, so it starts a new one and the unfinished packet counts as discarded.
    QTest::newRow("a packet cut short by the next")
        << QList<QByteArray>{one.left(10), one} << 1 << 1;
    // FEh followed by 41h is neither a doubled byte nor a start. The packet is given up, and the
    // two bytes after it belong to the same single discard.
    QTest::newRow("a stray DLE skips to the next packet")
        << QList<QByteArray>{hex("fe02 0f00 00 fe41 0000"), one} << 1 << 1;
    // The count reads 7FFFh, or 32767. The reader must refuse it and still find the sound packet
    // in the next read.
    QTest::newRow("a byte count beyond any packet")
        << QList<QByteArray>{hex("fe02 ff7f 00 00"), one} << 1 << 1;
    QTest::newRow("a byte count below the header")
        << QList<QByteArray>{hex("fe02 0200 00 00"), one} << 1 << 1;
    // Discards are counted per run of unusable bytes, not per byte: the four letters between two
    // good packets add one.
    QTest::newRow("bytes after a packet count once")
        << QList<QByteArray>{one + "junk" + one} << 2 << 1;
    QTest::newRow("without DLE/STX nothing is a packet")
        << QList<QByteArray>{hex("0f00 00 00 0000 0100 c100 0500 43414d2031")} << 0 << 1;
}

void TestTsl::umd5Stream() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(int, packets);
    QFETCH(int, discarded);
    Umd5StreamReader reader;
    int got = 0;
    for (const QByteArray& r : reads)
        for (const QByteArray& p : reader.feed(r)) {
            QCOMPARE(ParseUmd5(p).verdict, Verdict::Accepted);
            ++got;
        }
    QCOMPARE(got, packets);
    QCOMPARE(reader.discarded(), discarded);
}

void TestTsl::umd5Stream_anySplitGivesTheSamePackets() {
    const QByteArray stream =
        hex("fe02 0f00 00 00 0000 0100 c100 0500 43414d2031"
            "fe02 0c00 00 00 0300 fefe00 f700 0200 5654"
            "fe02 1000 00 01 fefe00 fefe00 1100 0600 ab30e130e930");
    const QStringList expected{QStringLiteral("1:0/1:CAM 1"), QStringLiteral("254:3/3:VT"),
                               QString::fromUtf8("254:1/1:カメラ")};
    // The cut runs from 0 to the full 58 bytes, both ends included, so each possible split is
    // tried, also those with one empty part. Together with the three step sizes that makes 177
    // runs, each with a fresh reader.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        for (int step : {1, 3, 1000}) {
            Umd5StreamReader reader;
            QStringList got;
            // Feeds one part in pieces of at most step bytes. Step 1 splits between all bytes,
            // step 3 drifts across the field borders, and 1000 exceeds the stream, so the part
            // goes in as a single read.
            auto take = [&](QByteArrayView part) {
                for (qsizetype at = 0; at < part.size(); at += step)
                    for (const QByteArray& p :
                         reader.feed(part.sliced(at, qMin<qsizetype>(step, part.size() - at))))
                        got << describe(ParseUmd5(p));
            };
            take(QByteArrayView(stream).first(cut));
            take(QByteArrayView(stream).sliced(cut));
            QVERIFY2(got == expected, qPrintable(QStringLiteral("cut %1 step %2: %3")
                                                     .arg(cut)
                                                     .arg(step)
                                                     .arg(got.join(QLatin1String(", ")))));
            // No split may look like damage, and after the last packet the reader must hold no
            // bytes that could spoil the next one.
            QCOMPARE(reader.discarded(), 0);
            QCOMPARE(reader.pending(), 0);
        }
    }
}

// No window system is needed: the parsers work on byte arrays and the tests open no sockets.
QTEST_GUILESS_MAIN(TestTsl)
#include "test_tsl.moc"
