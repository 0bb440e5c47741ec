/*
 * Drives the camera simulator's core on a clock that the tests move by hand, so waits of up to 30
 * seconds cost no real time and every send time is exact. Bench hands panel bytes to a CamSim at
 * the current time, advances the clock and collects what went out. The tests then compare those
 * bytes with the register contents, the counters and the recorded violations. The later tests call
 * the state file functions, the option parser and the tally source directly. No simulator is
 * shared between tests, so their order does not matter.
 */
#include <sys/stat.h>
#include <QtTest>

#include <algorithm>
#include <chrono>

#include "CamSim.h"
#include "Options.h"
#include "StateFile.h"
#include "TestCamSim.h"
#include "support/CamSimState.h"

using namespace orvex::camsim;
using namespace std::chrono_literals;

namespace {

// Spaces in the text are skipped by fromHex, so frames can be written byte by byte, "02 04 30",
// and the tally packets in two-byte groups, "1c00".
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Frames the panel sends, as it lays them out. Spelled out here again, not taken from the
// simulator, so that its own checking is held against something it does not share.
QByteArray frame(std::initializer_list<int> body) {
    // Lays out STX, LEN, the body and a two-byte checksum, low byte first. The sum starts with LEN
    // and leaves out STX. For body 30 18 05 00 it is 04+30+18+05 = 51h, and FFFFh - 51h = FFAEh
    // goes out as AE FF, the same bytes as kWriteRedGain.
    QByteArray f(1, '\x02');
    f.append(static_cast<char>(body.size()));
    int sum = static_cast<int>(body.size());
    for (int b : body) {
        f.append(static_cast<char>(b));
        // Callers pass bytes as int, so the mask keeps one outside 0 to 255 from adding more to
        // the sum than the single byte that is actually sent.
        sum += b & 0xFF;
    }
    const int ck = 0xFFFF - (sum & 0xFFFF);
    f.append(static_cast<char>(ck & 0xFF));
    f.append(static_cast<char>(ck >> 8));
    return f;
}

// Recomputes the checksum of one whole frame without an ACK in front: index 0 (STX) and the last
// two bytes stay out of the sum. The frame must hold at least those two checksum bytes. For 04 32
// 2B F1 00 the sum is 152h, so AD FE (FEADh) passes.
bool checksumOk(const QByteArray& f) {
    int sum = 0;
    for (int i = 1; i < f.size() - 2; ++i)
        sum += static_cast<quint8>(f[i]);
    const int ck = static_cast<quint8>(f[f.size() - 2]) | static_cast<quint8>(f[f.size() - 1]) << 8;
    return ck == 0xFFFF - (sum & 0xFFFF);
}

// The first data byte of a 30h register is the high byte of its stored word, so this write leaves
// 0x0500 in 30/18 and the next one 0x1400 in 30/2B.
const QByteArray kWriteRedGain = hex("02 04 30 18 05 00 AE FF");      // 30/18 = 5
const QByteArray kWriteMasterBlack = hex("02 04 30 2B 14 00 8C FF");  // 30/2B = 20
const QByteArray kReadMasterBlack = hex("02 02 33 2B 9F FF");
const QByteArray kMasterBlackAnswer = hex("02 04 32 2B F1 00 AD FE");  // power-on -15
const QByteArray kAutoWhiteRequest = hex("02 02 40 10 AD FF");
const QByteArray kAck = hex("06");
const QByteArray kNak = hex("15");

// The usual configuration for tests: without pacing, bytes take no time on the line, so a reply
// appears exactly when its configured delay ends, or at once if there is none.
Config quick() {
    Config c;
    c.pacing = false;
    return c;
}

// The panel end of a simulated line: sends bytes at the current time and collects what the
// camera puts on the line while the clock runs.
struct Bench {
    // Without an argument the camera answers immediately and the clock starts at 0. Tests that
    // need faults, delays or another line mode build a Config first, as the simulator takes it
    // only here.
    explicit Bench(Config c = quick()) : sim(std::move(c)) {}

    // Sends at the current time, lets `then` pass, returns what the camera sent meanwhile.
    QByteArray send(const QByteArray& bytes, Micros then = 10ms) {
        // The bytes go in before the clock moves, so they count as read at the old time and every
        // reply delay runs from there. With `then` at 0ms, only replies due at once come back.
        sim.receive(bytes, now);
        return run(then);
    }
    QByteArray run(Micros d) {
        // The clock only grows. Output is fetched after advance, so the result holds everything
        // due up to and including the new time: with a delay of 500 ms, run(499ms) returns nothing
        // and the following run(1ms) returns the answer.
        now += d;
        sim.advance(now);
        QByteArray got;
        for (const Sent& s : sim.takeOutput()) {
            got += s.bytes;
            // Keeps the pieces with their send times across calls, for tests of timing. A test
            // that counts the pieces of one exchange has to clear the list first.
            sent.push_back(s);
        }
        return got;
    }
    // Reads the register directly, with no traffic on the line, so no counter moves. A 30h
    // register gives both bytes as one word, 0x1400 for data 14 00; a bit register gives its
    // single byte.
    quint16 reg(int group, int address, int cam = 0) const {
        return sim.camera(cam).regs.value(static_cast<quint8>(group), static_cast<quint8>(address));
    }
    qint64 violations() const { return sim.violationTotal(); }

    CamSim sim;
    Micros now{0};
    std::vector<Sent> sent;
};

// Turns the name used in a data row back into the enum value by trying every value below Count_.
// This needs the values to run from 0 without gaps, with Count_ last. A misspelt name gives
// nullopt.
std::optional<Violation> violationByName(const QString& name) {
    for (int v = 0; v < static_cast<int>(Violation::Count_); ++v) {
        if (name == QLatin1String(violationName(static_cast<Violation>(v))))
            return static_cast<Violation>(v);
    }
    return std::nullopt;
}

// Frames and handshakes as the panel's receiver sees them: any other byte is skipped.
QList<QByteArray> panelView(const QByteArray& line) {
    // Splits a line into tokens so that a noisy one can be compared with a clean one. Bytes inside
    // a frame are never looked at on their own, so a 06 or 15 among the data does not count as a
    // handshake.
    QList<QByteArray> tokens;
    for (int i = 0; i < line.size();) {
        const char b = line[i];
        if (b == '\x02' && i + 1 < line.size()) {
            // LEN counts only the body, so STX, LEN itself and two checksum bytes add 4: LEN 04
            // makes a frame of 8 bytes. If the line ends early, mid() returns what is there and
            // the loop stops.
            const int n = static_cast<quint8>(line[i + 1]) + 4;
            tokens << line.mid(i, n);
            i += n;
        } else {
            if (b == '\x06' || b == '\x15')
                tokens << QByteArray(1, b);
            ++i;
        }
    }
    return tokens;
}

// One move of the panel: wait first, then send. Empty bytes make a step that only lets time pass.
struct Step {
    int waitMs;
    QByteArray bytes;
};
using Script = QList<Step>;

}  // namespace

// Lets Script serve as a test data column for addColumn and QFETCH. The macro specialises a Qt
// template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Script)

// ---- registers and commands ------------------------------------------------------------

void TestCamSim::write_updatesRegister_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("before");
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<int>("after");

    // The second data byte is a mask whose ones keep the old bits: after = (before & mask) | (data
    // & ~mask). Here 19 & CF = 09, and 20 & 30 = 20, which together give 29.
    QTest::newRow("two-bit field at bit 4, mask CF")
        << 0x20 << 0x04 << 0x19 << hex("02 04 20 04 20 CF E8 FE") << 0x29;
    QTest::newRow("whole byte, mask 00")
        << 0x28 << 0x00 << 0x89 << hex("02 04 28 00 5A 00 79 FF") << 0x5A;
    QTest::newRow("bit 7, mask 7F")
        << 0x20 << 0x11 << 0x20 << hex("02 04 20 11 80 7F CB FE") << 0xA0;
    // Data FF under mask C7 may set only bits 3 to 5: 19 & C7 = 01, FF & 38 = 38, result 39.
    // Without the masking of the data, the neighbouring fields would turn to ones.
    QTest::newRow("data outside the field is ignored")
        << 0x20 << 0x05 << 0x19 << hex("02 04 20 05 FF C7 10 FE") << 0x39;
    QTest::newRow("mask FF keeps every bit")
        << 0x28 << 0x04 << 0x07 << hex("02 04 28 04 0F FF C1 FE") << 0x07;
    // Here FF 10 is a plain 16-bit value. If the second byte were taken as a mask, as in the bit
    // registers, the stored word would be wrong.
    QTest::newRow("value register takes both bytes")
        << 0x30 << 0x38 << 0x012C << hex("02 04 30 38 FF 10 84 FE") << 0xFF10;
}

void TestCamSim::write_updatesRegister() {
    QFETCH(int, group);
    QFETCH(int, address);
    QFETCH(int, before);
    QFETCH(QByteArray, write);
    QFETCH(int, after);

    Bench b;
    // Sets the starting content past the line, so the write below is the only one the counters
    // see.
    b.sim.camera(0).regs.set(quint8(group), quint8(address), quint16(before));
    QCOMPARE(b.send(write), kAck);
    QCOMPARE(b.reg(group, address), after);
    QCOMPARE(b.sim.count(Counter::Writes), 1);
    // A write that leaves the content as it was, such as the row with mask FF, still counts as a
    // write but not as a change.
    QCOMPARE(b.sim.count(Counter::Changes), before == after ? 0 : 1);
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::read_answersWithContent_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("content");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // The request group is the register group plus 3 and the answer group is that plus 2: 23 asks
    // for 20 and is answered as 22. The expected reply begins with 06, the ACK for the request,
    // followed directly by the answer frame.
    QTest::newRow("23 reads 20, DATA2 00")
        << 0x20 << 0x04 << 0x2D << hex("02 02 23 04 D6 FF") << hex("06 02 04 22 04 2D 00 A8 FF");
    QTest::newRow("2B reads 28, DATA2 00")
        << 0x28 << 0x07 << 0x11 << hex("02 02 2B 07 CB FF") << hex("06 02 04 2A 07 11 00 B9 FF");
    QTest::newRow("33 reads both bytes")
        << 0x30 << 0x38 << 0xFF10 << hex("02 02 33 38 92 FF") << hex("06 02 04 32 38 FF 10 82 FE");
    QTest::newRow("33 packed subcarrier word")
        << 0x30 << 0x33 << 0xBF40 << hex("02 02 33 33 97 FF") << hex("06 02 04 32 33 BF 40 97 FE");
}

void TestCamSim::read_answersWithContent() {
    QFETCH(int, group);
    QFETCH(int, address);
    QFETCH(int, content);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    Bench b;
    b.sim.camera(0).regs.set(quint8(group), quint8(address), quint16(content));
    QCOMPARE(b.send(request), reply);
    // The panel's ACK ends the exchange. It gets no reply of its own, and a frame sent before it
    // would count as a violation.
    QCOMPARE(b.send(kAck), QByteArray());
    QCOMPARE(b.sim.count(Counter::Answers), 1);
    QCOMPARE(b.sim.count(Counter::PanelAcks), 1);
    QCOMPARE(b.reg(group, address), content);
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::autoSetup_answersConfiguredResultAfterDelay_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("white") << hex("02 02 40 10 AD FF") << hex("02 04 40 10 02 00 A9 FF");
    QTest::newRow("black") << hex("02 02 40 20 9D FF") << hex("02 04 40 20 17 00 84 FF");
    QTest::newRow("shading") << hex("02 02 40 30 8D FF") << hex("02 04 40 30 19 00 72 FF");
}

void TestCamSim::autoSetup_answersConfiguredResultAfterDelay() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);

    Config c = quick();
    c.autoDelay = 500ms;
    // The results are given in the order white, black, shading, and each row expects its own value
    // as the first data byte of the answer. Three different values show up a mix-up between the
    // set-ups.
    c.autoResults = AutoResults{0x02, 0x17, 0x19};
    Bench b(c);
    // The ACK comes at the moment of the request and only the result waits. The two runs below
    // place it exactly at 500 ms: nothing at 499, the whole answer one millisecond later.
    QCOMPARE(b.send(request, 0ms), kAck);
    QCOMPARE(b.run(499ms), QByteArray());
    QCOMPARE(b.run(1ms), answer);
    // The result travels only in the answer; an automatic set-up must leave every register at its
    // power-on content.
    const RegisterFile untouched = RegisterFile::powerOn(0);
    QVERIFY(b.sim.camera(0).regs == untouched);
}

void TestCamSim::store_isCountedAndChangesNothing() {
    Bench b;
    QCOMPARE(b.send(hex("02 01 61 9D FF")), kAck);
    QCOMPARE(b.sim.count(Counter::Stores), 1);
    // The counter is kept per camera as well as for the whole simulator, and both have to move.
    QCOMPARE(b.sim.camera(0).counters[std::size_t(Counter::Stores)], 1);
    QVERIFY(b.sim.camera(0).regs == RegisterFile::powerOn(0));
}

void TestCamSim::title_keepsTextWithoutItsTerminator() {
    Bench b;
    // LEN 05 covers group, address, two characters and the closing 00. The 00 ends the text and
    // does not become part of the title.
    QCOMPARE(b.send(hex("02 05 48 00 41 42 00 2F FF")), kAck);
    QCOMPARE(b.sim.camera(0).regs.title(), QByteArray("AB"));
    // Twelve characters, the panel's set title, with characters the state file must escape.
    const QByteArray twelve = hex("02 0F 48 00 43 41 4D 20 22 41 22 20 5C 31 20 20 00 45 FD");
    QCOMPARE(b.send(twelve), kAck);
    // The same title again is a third write but no further change, hence 3 writes and 2 changes
    // below. The two trailing spaces belong to the title and must survive.
    QCOMPARE(b.send(twelve), kAck);
    QCOMPARE(b.sim.camera(0).regs.title(), QByteArray("CAM \"A\" \\1  "));
    QCOMPARE(b.sim.count(Counter::Writes), 3);
    QCOMPARE(b.sim.count(Counter::Changes), 2);
}

namespace {
// How a register's two answer bytes become the panel's table value and are packed again. The value
// is stored as an int in the data rows and selects the case in the test below.
enum ValueKind { Bits, Signed, Subcarrier, Shutter, LensSpeed };
}

void TestCamSim::powerOn_survivesThePanelsReadAndWriteBack_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("readFrom");  // the register whose answer the panel writes back
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("keepMask");
    QTest::addColumn<QList<int>>("fields");  // shift, width, low, high per field
    QTest::addColumn<int>("panelDefault");   // what the panel's own defaults send; -1: no check

    const int any = 255;
    // Bit registers, with the masks and fields of the panel's block write.
    QTest::newRow("20/00 colour temp")
        << 0x20 << 0x00 << 0x00 << int(Bits) << 0xFE << QList<int>{0, 1, 0, any} << 0x00;
    QTest::newRow("20/01 gain switch")
        << 0x20 << 0x01 << 0x01 << int(Bits) << 0x9F << QList<int>{5, 2, 0, 2} << 0x00;
    QTest::newRow("20/02 gamma knee clip")
        << 0x20 << 0x02 << 0x02 << int(Bits) << 0xF1
        << QList<int>{1, 1, 0, any, 2, 1, 0, any, 3, 1, 0, any} << 0x00;
    QTest::newRow("20/04 iris white AGC") << 0x20 << 0x04 << 0x04 << int(Bits) << 0xC0
                                          << QList<int>{0, 2, 1, 2, 2, 2, 0, 2, 4, 2, 0, 2} << 0x06;
    // Register 20/05 is written in two parts, this row with mask F8 and the next with 07. Each
    // part must leave the bits of the other alone.
    QTest::newRow("20/05 shutter mode")
        << 0x20 << 0x05 << 0x05 << int(Bits) << 0xF8 << QList<int>{0, 3, 0, any} << 0x00;
    QTest::newRow("20/05 preset and trigger") << 0x20 << 0x05 << 0x05 << int(Bits) << 0x07
                                              << QList<int>{3, 3, 1, 7, 6, 2, 0, any} << 0x08;
    QTest::newRow("20/07 detail") << 0x20 << 0x07 << 0x07 << int(Bits) << 0xF3
                                  << QList<int>{2, 2, 0, any} << 0x08;
    QTest::newRow("20/08 bar contrast") << 0x20 << 0x08 << 0x08 << int(Bits) << 0xFC
                                        << QList<int>{0, 1, 0, any, 1, 1, 0, any} << 0x00;
    QTest::newRow("20/11 sync impedance") << 0x20 << 0x11 << 0x11 << int(Bits) << 0x5F
                                          << QList<int>{5, 1, 0, any, 7, 1, 0, any} << 0x00;
    QTest::newRow("28/00 ID title adjust gate")
        << 0x28 << 0x00 << 0x00 << int(Bits) << 0x00
        << QList<int>{0, 2, 0, 2, 2, 2, 0, 2, 4, 1, 0, any, 5, 1, 0, any, 6, 2, 0, any} << 0x00;
    // The camera mode stays MANUAL: AUTO would lock controls an end-to-end run wants to use.
    QTest::newRow("28/01 camera mode")
        << 0x28 << 0x01 << 0x01 << int(Bits) << 0x7F << QList<int>{7, 1, 0, any} << -1;
    QTest::newRow("28/01 lens and gate size") << 0x28 << 0x01 << 0x01 << int(Bits) << 0x9E
                                              << QList<int>{0, 1, 0, any, 5, 2, 0, any} << 0x20;
    QTest::newRow("28/01 shading and field") << 0x28 << 0x01 << 0x01 << int(Bits) << 0xEB
                                             << QList<int>{2, 1, 0, any, 4, 1, 0, any} << 0x00;
    QTest::newRow("28/04 gate H") << 0x28 << 0x04 << 0x04 << int(Bits) << 0xF0
                                  << QList<int>{0, 4, 0, any} << 0x05;
    QTest::newRow("28/05 gate V") << 0x28 << 0x05 << 0x05 << int(Bits) << 0xF0
                                  << QList<int>{0, 4, 0, any} << 0x04;
    QTest::newRow("28/06 high gain")
        << 0x28 << 0x06 << 0x06 << int(Bits) << 0xE0 << QList<int>{0, 5, 0, any} << 9;
    QTest::newRow("28/07 max gain")
        << 0x28 << 0x07 << 0x07 << int(Bits) << 0xE0 << QList<int>{0, 5, 0, any} << 18;
    QTest::newRow("28/08 AGC limit")
        << 0x28 << 0x08 << 0x08 << int(Bits) << 0xE0 << QList<int>{0, 5, 0, any} << 18;

    // Value registers; the panel's default is 0 for all but the variable shutter.
    for (int a : {0x18, 0x1A, 0x21, 0x23, 0x2A, 0x2B, 0x34, 0x3B, 0x3C, 0x8F, 0x90, 0x91}) {
        QTest::addRow("30/%02X", a) << 0x30 << a << a << int(Signed) << -1 << QList<int>{} << 0;
    }
    // The iris level is read from 2E while the iris is REMOTE and written to both.
    QTest::newRow("30/2E iris level")
        << 0x30 << 0x2E << 0x2E << int(Signed) << -1 << QList<int>{} << 0;
    // The value read from 2E is written to 39 here and must change nothing, so both registers need
    // the same power-on content.
    QTest::newRow("30/39 iris level")
        << 0x30 << 0x39 << 0x2E << int(Signed) << -1 << QList<int>{} << 0;
    QTest::newRow("30/33 subcarrier")
        << 0x30 << 0x33 << 0x33 << int(Subcarrier) << -1 << QList<int>{} << 0;
    QTest::newRow("30/38 variable shutter")
        << 0x30 << 0x38 << 0x38 << int(Shutter) << -1 << QList<int>{} << 2;
    QTest::newRow("30/3A lens speed")
        << 0x30 << 0x3A << 0x3A << int(LensSpeed) << -1 << QList<int>{} << 0;
}

// Reads a register as the panel does, turns the answer into its table values with the panel's
// rules and writes them back with its block-write encoding: nothing may change.
void TestCamSim::powerOn_survivesThePanelsReadAndWriteBack() {
    QFETCH(int, group);
    QFETCH(int, address);
    QFETCH(int, readFrom);
    QFETCH(int, kind);
    QFETCH(int, keepMask);
    QFETCH(QList<int>, fields);
    QFETCH(int, panelDefault);

    Bench b;
    // The group in the row is the one for writing, so 3 is added to ask for a read. With the data
    // set to 20/04 this sends 02 02 23 04 and the checksum.
    const QByteArray reply = b.send(frame({group + 3, readFrom}));
    // One ACK byte and an answer of 8 bytes: STX, LEN, group, address, two data bytes and the
    // checksum. The fixed size makes the indexing below valid.
    QCOMPARE(reply.size(), 9);
    QCOMPARE(reply.left(1), kAck);
    const QByteArray answer = reply.mid(1);
    QVERIFY(checksumOk(answer));
    QCOMPARE(quint8(answer[2]), quint8(group + 2));
    QCOMPARE(quint8(answer[3]), quint8(readFrom));
    // The answer has to be acknowledged before the write below, or the simulator would report the
    // write as a violation.
    QCOMPARE(b.send(kAck), QByteArray());
    const int d1 = quint8(answer[4]);
    const int d2 = quint8(answer[5]);
    auto sbyte = [](int v) { return v > 127 ? v - 256 : v; };

    int out1 = 0;
    int out2 = 0;
    int decoded = 0;
    switch (kind) {
        case Bits:
            QCOMPARE(d2, 0);
            // Takes the register apart and puts only the row's fields together again. All other
            // bits stay 0 in out1 and rest on the keep mask.
            for (int i = 0; i < fields.size(); i += 4) {
                const int shift = fields[i];
                const int width = fields[i + 1];
                const int v =
                    std::clamp((d1 >> shift) % (1 << width), fields[i + 2], fields[i + 3]);
                out1 += v << shift;
            }
            // For bit registers the second byte of a write is the mask, whereas in the answer it
            // is 0. Bits under a one in the mask stay as the camera has them.
            out2 = keepMask;
            decoded = out1;
            break;
        case Signed:
            // A byte above 127 is negative: F1 is 241 - 256 = -15, and -15 & FF gives F1 again.
            // The second byte stays 0, which must then be the register's low byte at power-on.
            decoded = sbyte(d1);
            out1 = decoded & 0xFF;
            break;
        case Subcarrier: {
            // The top two bits are the coarse step and the next eight a signed fine value across
            // both bytes. For BF 40, coarse is 2 and fine is 63 * 4 + 1 = 253, so -3, and the
            // table value is 1997. Packing gives 8000h + FDh * 40h = BF40h again.
            const int coarse = d1 / 64;
            const int fine = sbyte((d1 % 64) * 4 + d2 / 64);
            decoded = coarse * 1000 + fine;
            const int w = coarse * 0x4000 + (fine & 0xFF) * 0x40;
            out1 = w >> 8;
            out2 = w & 0xFF;
            break;
        }
        case Shutter:
            // A first byte below 128 starts a positive word: 01 2C is 300. Otherwise the value is
            // negative and sits in the second byte alone: FF 10 is 16 - 256 = -240, which is
            // written back as FF followed by -240 & FF = 10.
            decoded = d1 < 128 ? d1 * 256 + d2 : d2 - 256;
            out1 = decoded > 0 ? decoded / 256 : 0xFF;
            out2 = decoded & 0xFF;
            break;
        case LensSpeed:
            // Only the high four bits count, as a signed number from -8 to 7: E0 gives 14 - 16 =
            // -2, and -2 * 16 & FF is E0 again. Low bits set at power-on would be lost here and
            // fail the test.
            decoded = d1 / 16 > 7 ? d1 / 16 - 16 : d1 / 16;
            out1 = (decoded * 16) & 0xFF;
            break;
    }
    // If both values were equal, a panel that ignored the camera's answer and sent its own default
    // would cause no change, and nobody could tell the difference.
    if (panelDefault >= 0)
        QVERIFY2(decoded != panelDefault, "power-on value equals the panel's default");

    const quint16 before = b.reg(group, address);
    // Write the value back through the line and compare the whole register, not just the row's
    // fields. A wrong mask would show up in the neighbouring bits.
    QCOMPARE(b.send(frame({group, address, out1, out2})), kAck);
    QCOMPARE(b.reg(group, address), before);
    QCOMPARE(b.sim.count(Counter::Mismatches), 0);
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::writeback_countsOnlyDeparturesFromWhatWasRead_data() {
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("mismatches");

    const QByteArray readRedGain = hex("02 02 33 18 B2 FF");
    const QByteArray writeRedGainBack = hex("02 04 30 18 0C 00 A7 FF");  // power-on 12
    const QByteArray readIris = hex("02 02 23 04 D6 FF");
    QTest::newRow("what was read, written back")
        << QList<QByteArray>{readRedGain, kAck, writeRedGainBack} << 0 << 0;
    QTest::newRow("something else after a read")
        << QList<QByteArray>{readRedGain, kAck, kWriteRedGain} << 1 << 1;
    // A mismatch needs an earlier read of the same register to compare with. A write on its own is
    // only a change.
    QTest::newRow("a write never read") << QList<QByteArray>{kWriteRedGain} << 1 << 0;
    // Two changes but one mismatch: 12 to 5 departs from what was read, while 5 back to 12 arrives
    // at it again.
    QTest::newRow("restoring the read value is no departure")
        << QList<QByteArray>{readRedGain, kAck, kWriteRedGain, writeRedGainBack} << 2 << 1;
    // For bit registers the resulting byte decides, not the data sent: 20 under mask CF alters the
    // field at bits 4 and 5, whereas 10 in the next row finds it already at that value.
    QTest::newRow("bit field that changes the byte")
        << QList<QByteArray>{readIris, kAck, hex("02 04 20 04 20 CF E8 FE")} << 1 << 1;
    QTest::newRow("bit field that keeps the byte")
        << QList<QByteArray>{readIris, kAck, hex("02 04 20 04 10 CF F8 FE")} << 0 << 0;
}

void TestCamSim::writeback_countsOnlyDeparturesFromWhatWasRead() {
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, changes);
    QFETCH(int, mismatches);

    Bench b;
    for (const QByteArray& f : frames)
        b.send(f);
    QCOMPARE(b.sim.count(Counter::Changes), changes);
    QCOMPARE(b.sim.count(Counter::Mismatches), mismatches);
    QCOMPARE(b.sim.camera(0).counters[std::size_t(Counter::Mismatches)], mismatches);
    const auto events = b.sim.takeEvents();
    // Each mismatch must also leave a note among the events. It is no violation, so the violation
    // total stays at 0 even in the rows that depart from the read value.
    const auto notes = std::count_if(events.begin(), events.end(), [](const Event& e) {
        return e.kind == Event::Kind::Note && e.text.contains(QLatin1String("writeback mismatch"));
    });
    QCOMPARE(int(notes), mismatches);
    QCOMPARE(b.violations(), 0);
}

// ---- line modes ------------------------------------------------------------------------

void TestCamSim::pdm_repliesOnlyForItsOwnIds_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("camera");  // whose 30/2B changes; -1 none
    QTest::addColumn<QString>("violation");

    // In this mode a frame starts with 01 and three ID characters, filled with spaces on the left.
    // ID and STX count in the checksum, the 01 does not: 20+20+35+02+04+30+2B+14 = EAh, giving 15
    // FF.
    QTest::newRow("one-character ID")
        << hex("01 20 20 35 02 04 30 2B 14 00 15 FF") << kAck << 0 << QString();
    QTest::newRow("two-character ID")
        << hex("01 20 31 32 02 04 30 2B 14 00 07 FF") << kAck << 1 << QString();
    QTest::newRow("someone else's ID")
        << hex("01 20 20 37 02 04 30 2B 14 00 13 FF") << QByteArray() << -1 << QString();
    // 8C FF would be right for the plain frame without an ID. The ID itself is a known one, so
    // this camera answers with NAK, unlike the silent rows around it.
    QTest::newRow("checksum leaving out ID and STX")
        << hex("01 20 20 35 02 04 30 2B 14 00 8C FF") << kNak << -1 << QStringLiteral("checksum");
    // Without an ID no camera can know that it is meant. Nothing replies, and the frame is counted
    // both as foreign and as a framing violation.
    QTest::newRow("no ID at all") << kWriteMasterBlack << QByteArray() << -1
                                  << QStringLiteral("framing");
}

void TestCamSim::pdm_repliesOnlyForItsOwnIds() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, reply);
    QFETCH(int, camera);
    QFETCH(QString, violation);

    Config c = quick();
    c.mode = Mode::Pdm;
    c.ids = {"5", "12"};
    Bench b(c);
    QCOMPARE(b.send(write), reply);
    // Looks at both cameras, so that a write landing on the wrong one is noticed. 0xF100 is the
    // power-on value -15 that both share.
    for (int cam = 0; cam < 2; ++cam)
        QCOMPARE(b.reg(0x30, 0x2B, cam), cam == camera ? 0x1400 : 0xF100);
    // In these rows silence and the foreign count go together: a frame that gets ACK or NAK was
    // addressed to a camera here.
    QCOMPARE(b.sim.count(Counter::Foreign), reply.isEmpty() ? 1 : 0);
    if (violation.isEmpty()) {
        QCOMPARE(b.violations(), 0);
    } else {
        QCOMPARE(b.sim.count(*violationByName(violation)), 1);
    }
}

void TestCamSim::pdm_answersInThePlainLayout() {
    Config c = quick();
    c.mode = Mode::Pdm;
    c.ids = {"5", "12"};
    Bench b(c);
    // Only the request carries an ID. The answer is laid out as on a plain line and does not say
    // which camera it comes from.
    QCOMPARE(b.send(hex("01 20 20 35 02 02 33 2B 28 FF")), kAck + kMasterBlackAnswer);
    QCOMPARE(b.send(kAck), QByteArray());
    // Each camera's red gain is its own, so a test can tell which one answered.
    QCOMPARE(b.send(hex("01 20 31 32 02 02 33 18 2D FF")), kAck + hex("02 04 32 18 0D 00 A4 FF"));
    QCOMPARE(b.send(kAck), QByteArray());
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::kmw_appliesFramesWithoutReplying() {
    Config c = quick();
    c.mode = Mode::Kmw;
    Bench b(c);
    // Here a 06 leads in each frame of the panel. It is not taken as a reply to an answer, and the
    // camera sends nothing back.
    QCOMPARE(b.send(hex("06") + kWriteMasterBlack), QByteArray());
    QCOMPARE(b.reg(0x30, 0x2B), 0x1400);
    // Two seconds of silence show that a read is not just answered late but not at all.
    QCOMPARE(b.send(hex("06") + kReadMasterBlack, 2s), QByteArray());
    QCOMPARE(b.send(hex("06 02 04 30 18 05 00 AE FE")), QByteArray());  // bad checksum
    QCOMPARE(b.reg(0x30, 0x18), 0x0C00);
    QCOMPARE(b.sim.count(Violation::Checksum), 1);
    // The missing lead-in is reported as a framing violation, yet the write takes effect: 30/18
    // goes from 0x0C00 to 0x0500.
    QCOMPARE(b.send(kWriteRedGain), QByteArray());  // no lead-in: still taken
    QCOMPARE(b.reg(0x30, 0x18), 0x0500);
    QCOMPARE(b.sim.count(Violation::Framing), 1);
    QCOMPARE(
        b.sim.count(Counter::Acks) + b.sim.count(Counter::Naks) + b.sim.count(Counter::Answers), 0);
}

// ---- checks on the panel's side --------------------------------------------------------

void TestCamSim::violations_data() {
    QTest::addColumn<int>("replyDelayMs");
    QTest::addColumn<int>("autoDelayMs");
    QTest::addColumn<double>("dropAck");
    QTest::addColumn<double>("dropAnswer");
    QTest::addColumn<double>("badAnswer");
    QTest::addColumn<Script>("script");  // what the panel sends, each after a wait
    QTest::addColumn<QString>("kind");   // empty: no violation at all

    const QByteArray w1 = kWriteRedGain;
    const QByteArray w2 = kWriteMasterBlack;
    const QByteArray read = kReadMasterBlack;
    // clang-format off
    QTest::newRow("frame while the ACK is held back")
        << 200 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, w1}, {50, w2}} << "ack-pending";
    QTest::newRow("second frame right behind the first")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, w1 + w2}} << "ack-pending";
    QTest::newRow("frame after the ACK")
        << 200 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, w1}, {250, w2}} << "";
    QTest::newRow("frame while the answer is awaited")
        << 0 << 500 << 0.0 << 0.0 << 0.0 << Script{{0, kAutoWhiteRequest}, {100, w1}} << "answer-pending";
    QTest::newRow("frame before the panel replied to the answer")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, read}, {50, w1}} << "answer-unacknowledged";
    QTest::newRow("frame after the panel replied to the answer")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, read}, {20, kAck}, {20, w1}} << "";
    // An ACK that the simulator drops on purpose leaves nothing pending. Otherwise the panel would
    // be blamed for a fault it did not cause; the next row asks the same for a dropped answer.
    QTest::newRow("frame soon after a dropped ACK")
        << 0 << 0 << 1.0 << 0.0 << 0.0 << Script{{0, w1}, {20, w2}} << "";
    QTest::newRow("frame soon after a dropped answer")
        << 0 << 0 << 0.0 << 1.0 << 0.0 << Script{{0, read}, {20, w1}} << "";
    // At 1000 ms the ACK, due at 1500, is still outstanding, but the panel's own wait counts as
    // over by then. The next row does the same for an answer due at 30 s and a frame at 25 s.
    QTest::newRow("frame after the panel gave up on the ACK")
        << 1500 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, w1}, {1000, w2}} << "";
    QTest::newRow("frame after the panel gave up on the answer")
        << 0 << 30000 << 0.0 << 0.0 << 0.0 << Script{{0, kAutoWhiteRequest}, {25000, w1}} << "";
    QTest::newRow("bad checksum")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 04 30 18 05 00 AE FE")}} << "checksum";
    QTest::newRow("write with LEN 3")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 03 30 2B 14 8D FF")}} << "length";
    QTest::newRow("read with LEN 3")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 03 33 2B 00 9E FF")}} << "length";
    QTest::newRow("store with LEN 2")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 02 61 00 9C FF")}} << "length";
    // LEN and checksum agree with each other (04+48+41+42 = CFh, so 30 FF). Only the last body
    // byte is wrong, as it should be 00.
    QTest::newRow("text without its 00h")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 04 48 00 41 42 30 FF")}} << "length";
    QTest::newRow("register the camera lacks")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 04 30 99 01 00 31 FF")}}
        << "unknown-register";
    QTest::newRow("stray bytes before a frame")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("55 AA") + w1}} << "framing";
    // Four of eight bytes arrive and then nothing more. The empty step only passes time, so that
    // the started frame is given up.
    QTest::newRow("frame that stops half-way")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, hex("02 04 30 18")}, {300, QByteArray()}} << "truncated";
    QTest::newRow("panel ACK with no answer sent")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, kAck}} << "stray-reply";
    QTest::newRow("panel accepts a bad answer")
        << 0 << 0 << 0.0 << 0.0 << 1.0 << Script{{0, read}, {20, kAck}} << "accepted-bad-answer";
    // The NAK makes the camera send the answer again and the ACK then closes the exchange. The
    // refusal is thus the only violation in the row.
    QTest::newRow("panel refuses a good answer")
        << 0 << 0 << 0.0 << 0.0 << 0.0 << Script{{0, read}, {20, kNak}, {20, kAck}}
        << "rejected-good-answer";
    // clang-format on
}

void TestCamSim::violations() {
    QFETCH(int, replyDelayMs);
    QFETCH(int, autoDelayMs);
    QFETCH(double, dropAck);
    QFETCH(double, dropAnswer);
    QFETCH(double, badAnswer);
    QFETCH(Script, script);
    QFETCH(QString, kind);

    Config c = quick();
    c.replyDelay = std::chrono::milliseconds(replyDelayMs);
    c.autoDelay = std::chrono::milliseconds(autoDelayMs);
    c.dropAckRate = dropAck;
    c.dropAnswerRate = dropAnswer;
    c.badAnswerRate = badAnswer;
    Bench b(c);
    for (const Step& s : script) {
        // The wait comes before the bytes, and sending takes no time, so the script's waits are
        // the exact distances between frames.
        b.run(std::chrono::milliseconds(s.waitMs));
        b.send(s.bytes, 0ms);
    }
    // Lets held replies go out and unfinished frames time out before the results are counted.
    b.run(1s);

    const auto events = b.sim.takeEvents();
    const auto reported = std::count_if(events.begin(), events.end(), [](const Event& e) {
        return e.kind == Event::Kind::Violation;
    });
    // Every violation that is counted must also be reported as an event, and the other way round.
    QCOMPARE(qint64(reported), b.violations());
    if (kind.isEmpty()) {
        QCOMPARE(b.violations(), 0);
        return;
    }
    const std::optional<Violation> v = violationByName(kind);
    QVERIFY(v);
    // Both checks together demand exactly one violation, and of the right kind: a single mistake
    // must not set off a second one.
    QCOMPARE(b.sim.count(*v), 1);
    QCOMPARE(b.violations(), 1);
}

void TestCamSim::faultyFrame_isAcknowledgedButNotApplied() {
    Bench b;
    // All three frames have a correct checksum, and the ACK confirms only that they arrived
    // intact. The content is judged separately and discarded, so a test must not take an ACK as
    // proof that a write took effect.
    QCOMPARE(b.send(hex("02 03 30 2B 14 8D FF")), kAck);     // LEN 3
    QCOMPARE(b.send(hex("02 04 30 99 01 00 31 FF")), kAck);  // no such register
    QCOMPARE(b.send(hex("02 04 48 00 41 42 30 FF")), kAck);  // text without 00h
    QVERIFY(b.sim.camera(0).regs == RegisterFile::powerOn(0));
    QCOMPARE(b.sim.count(Counter::Changes), 0);
}

// ---- faults on request -----------------------------------------------------------------

void TestCamSim::nakRate_refusesGoodFrames() {
    Config c = quick();
    c.nakRate = 1.0;
    Bench b(c);
    // A refused frame has no effect at all: the write leaves 30/18 at 0x0C00 and the read gets no
    // answer. The NAKs are the simulator's doing and are counted apart, not as violations.
    QCOMPARE(b.send(kWriteRedGain), kNak);
    QCOMPARE(b.send(kReadMasterBlack), kNak);
    QCOMPARE(b.reg(0x30, 0x18), 0x0C00);
    QCOMPARE(b.sim.count(Counter::InjectedNaks), 2);
    QCOMPARE(b.sim.count(Counter::Answers), 0);
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::dropAck_stillAppliesAndAnswers() {
    Config c = quick();
    c.dropAckRate = 1.0;
    Bench b(c);
    // Only the ACK is missing; the write has taken effect by the time the panel would notice. The
    // read afterwards yields the bare answer without a 06 in front.
    QCOMPARE(b.send(kWriteRedGain), QByteArray());
    QCOMPARE(b.reg(0x30, 0x18), 0x0500);
    QCOMPARE(b.send(kReadMasterBlack), kMasterBlackAnswer);
    QCOMPARE(b.sim.count(Counter::DroppedAcks), 2);
}

void TestCamSim::dropAnswer_leavesOnlyTheAck() {
    Config c = quick();
    c.dropAnswerRate = 1.0;
    Bench b(c);
    // 30 seconds rule out an answer that is merely late. The request itself is still acknowledged.
    QCOMPARE(b.send(kReadMasterBlack, 30s), kAck);
    QCOMPARE(b.sim.count(Counter::DroppedAnswers), 1);
    QCOMPARE(b.sim.count(Counter::Answers), 0);
}

void TestCamSim::badAnswer_isSentAgainUntilThePanelAccepts() {
    Config c = quick();
    // Each answer, resent ones included, is bad with a chance of one half. The rate has to stay
    // below 1, or the inner loop would ask for ever.
    c.badAnswerRate = 0.5;
    c.seed = 7;
    Bench b(c);
    int bad = 0;
    int goodAtOnce = 0;
    for (int i = 0; i < 20; ++i) {
        QByteArray answer = b.send(kReadMasterBlack);
        QCOMPARE(answer.left(1), kAck);
        answer.remove(0, 1);
        if (checksumOk(answer))
            ++goodAtOnce;
        while (!checksumOk(answer)) {
            // Only the checksum is wrong, and every NAK brings the answer again.
            QCOMPARE(answer.left(6), kMasterBlackAnswer.left(6));
            ++bad;
            answer = b.send(kNak);
        }
        QCOMPARE(answer, kMasterBlackAnswer);
        QCOMPARE(b.send(kAck), QByteArray());
    }
    QVERIFY2(goodAtOnce > 0 && goodAtOnce < 20, "seed 7 gives a mix of good and bad answers");
    // Each bad answer costs one NAK and one resend, so the two counters agree. The sent answers
    // are the 20 accepted ones plus every bad one.
    QCOMPARE(b.sim.count(Counter::BadAnswers), bad);
    QCOMPARE(b.sim.count(Counter::Resends), bad);
    QCOMPARE(b.sim.count(Counter::Answers), 20 + bad);
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::splitAnswers_comeInPiecesWithGaps() {
    Config c = quick();
    c.splitAnswers = true;
    c.splitGap = 50ms;
    Bench b(c);
    QSet<int> pieceCounts;
    for (int i = 0; i < 10; ++i) {
        // Drops the pieces of the previous round, so that index 0 below is the first piece of this
        // one.
        b.sent.clear();
        const Micros start = b.now;
        QCOMPARE(b.send(kReadMasterBlack, 1s), kAck + kMasterBlackAnswer);
        QCOMPARE(b.send(kAck), QByteArray());
        // The ACK goes out at once with the first piece; each further piece one gap later.
        for (std::size_t p = 0; p < b.sent.size(); ++p)
            QCOMPARE(b.sent[p].at, start + Micros(50ms) * int(p));
        QVERIFY(b.sent.size() == 2 || b.sent.size() == 3);
        pieceCounts.insert(int(b.sent.size()));
    }
    // Ten rounds with the default seed have to produce both cuts, into two and into three pieces.
    // Another default seed or another order of random draws could change that.
    QCOMPARE(pieceCounts, (QSet<int>{2, 3}));
    QCOMPARE(b.violations(), 0);
}

void TestCamSim::noise_neverLooksLikeFraming() {
    const QList<QByteArray> script = {kWriteRedGain, kReadMasterBlack,     kAck, kAutoWhiteRequest,
                                      kAck,          hex("02 01 61 9D FF")};
    auto runScript = [&script](double noise) {
        Config c = quick();
        c.noiseRate = noise;
        // The 100 ms answer falls inside the 200 ms given to each frame, so the ACK after
        // kAutoWhiteRequest comes once the answer is out.
        c.autoDelay = 100ms;
        Bench b(c);
        QByteArray line;
        for (int i = 0; i < 10; ++i) {
            for (const QByteArray& f : script)
                line += b.send(f, 200ms);
        }
        return std::make_pair(line, b.sim.count(Counter::NoiseBytes));
    };
    const auto [clean, none] = runScript(0.0);
    const auto [noisy, noiseBytes] = runScript(1.0);
    QCOMPARE(none, 0);
    // One round brings six replies: one for the write, two each for the read and the set-up (ACK
    // and answer), one for the store. Ten rounds make 60.
    QVERIFY(noiseBytes >= 60);  // at least one before each of the 60 replies
    // The noise may only add bytes, not replace any. Once the panel has skipped them, the same
    // frames and handshakes in the same order must remain, so no noise byte may look like 02, 06
    // or 15.
    QCOMPARE(noisy.size(), clean.size() + noiseBytes);
    QCOMPARE(panelView(noisy), panelView(clean));
}

void TestCamSim::faults_repeatForTheSameSeed() {
    auto runWith = [](quint64 seed) {
        Config c = quick();
        c.seed = seed;
        // Several faults share one random sequence. The panel's side sends the same bytes at the
        // same times whatever comes back, so only the seed can make two runs differ.
        c.nakRate = c.dropAckRate = c.dropAnswerRate = c.badAnswerRate = c.noiseRate = 0.3;
        c.splitAnswers = true;
        c.splitGap = 5ms;
        Bench b(c);
        for (int i = 0; i < 30; ++i) {
            b.send(kWriteRedGain, 50ms);
            b.send(kReadMasterBlack, 50ms);
            b.send(kAck, 50ms);
        }
        QList<QPair<qint64, QByteArray>> line;
        for (const Sent& s : b.sent)
            line.append({s.at.count(), s.bytes});
        return line;
    };
    QCOMPARE(runWith(42), runWith(42));
    QVERIFY(runWith(42) != runWith(43));
}

void TestCamSim::replyDelay_holdsTheReply() {
    Config c = quick();
    c.replyDelay = 300ms;
    Bench b(c);
    // The delay holds ACK and answer together: nothing at 299 ms, both at 300.
    QCOMPARE(b.send(kReadMasterBlack, 299ms), QByteArray());
    QCOMPARE(b.run(1ms), kAck + kMasterBlackAnswer);
    QCOMPARE(b.send(kNak, 299ms), QByteArray());  // the resend waits as well
    QCOMPARE(b.run(1ms), kMasterBlackAnswer);
}

void TestCamSim::muteAfter_fallsSilent() {
    Config c = quick();
    // Two frames are served normally. From the third on the camera behaves as if it were switched
    // off: no reply and no register change, so 30/38 keeps its 0x012C.
    c.muteAfter = 2;
    Bench b(c);
    QCOMPARE(b.send(kWriteRedGain), kAck);
    QCOMPARE(b.send(kWriteMasterBlack), kAck);
    QCOMPARE(b.send(hex("02 04 30 38 FF 10 84 FE"), 30s), QByteArray());
    QCOMPARE(b.reg(0x30, 0x38), 0x012C);
    QCOMPARE(b.sim.count(Counter::Muted), 1);
    QCOMPARE(b.violations(), 0);
}

// ---- line timing -----------------------------------------------------------------------

void TestCamSim::pacing_followsTheBaudRate_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("byteUs");  // ten bits, rounded up

    // Ten bits at 2400 baud last 4166.7 microseconds, rounded up to 4167. Rounding down would make
    // the line slightly faster than the real one.
    QTest::newRow("2400") << 2400 << 4167;
    QTest::newRow("4800") << 4800 << 2084;
    QTest::newRow("9600") << 9600 << 1042;
}

void TestCamSim::pacing_followsTheBaudRate() {
    QFETCH(int, baud);
    QFETCH(int, byteUs);

    // Does not use quick(), as that switches off the pacing that is being measured here.
    Config c;
    c.baud = baud;
    Bench b(c);
    const Micros byte(byteUs);
    // Six request bytes written at once take six byte times to arrive; the ACK then needs
    // one more on the way back.
    b.send(kReadMasterBlack, 0ms);
    QCOMPARE(b.run(byte * 7 - Micros(1)), QByteArray());
    QCOMPARE(b.run(Micros(1)), kAck);
    QCOMPARE(b.run(1s), kMasterBlackAnswer);
    QCOMPARE(b.sent.size(), std::size_t(9));
    // With pacing each byte is a piece of its own, stamped when it is completely through: the ACK
    // at 7 byte times and the 8 answer bytes at 8 to 15.
    for (std::size_t k = 0; k < b.sent.size(); ++k)
        QCOMPARE(b.sent[k].at, byte * int(7 + k));

    // A reply to bytes read later starts when those have arrived, not when they were read.
    b.sent.clear();
    const Micros readAt = b.now;
    // Both sends happen at the same clock time, so their bytes queue up: 1 for the ACK and 8 for
    // the write arrive by 9 byte times, and the reply takes the tenth.
    b.send(kAck, 0ms);
    b.send(kWriteRedGain, 1s);
    QCOMPARE(b.sent.size(), std::size_t(1));
    QCOMPARE(b.sent[0].at, readAt + byte * 10);
    QCOMPARE(b.violations(), 0);

    // Two frames in one write: the second was on the wire before the first one's ACK was.
    b.send(kWriteRedGain + kWriteMasterBlack, 1s);
    QCOMPARE(b.sim.count(Violation::AckPending), 1);
}

// ---- state file and command line -------------------------------------------------------

void TestCamSim::stateFile_roundTrips() {
    Config c = quick();
    c.mode = Mode::Pdm;
    c.ids = {"5", "12"};
    Bench b(c);
    QCOMPARE(b.send(hex("01 20 20 35 02 04 30 2B 14 00 15 FF")), kAck);
    // Quotes, a backslash, a control character and a trailing space all have to survive in a line
    // of text.
    b.sim.camera(1).regs.setTitle("CAM \"A\" \\1\x01 ");
    b.sim.camera(1).regs.set(0x28, 0x01, 0xC5);
    QCOMPARE(b.send(hex("01 20 20 37 02 04 30 2B 14 00 13 FF")), QByteArray());  // foreign
    // This frame is addressed to a known camera but fails its checksum. It adds to the frame count
    // and the violations but not to the writes.
    b.send(hex("01 20 20 35 02 04 30 18 05 00 AE FF"));                          // bad checksum

    // The written text goes to a second reader first, the one other tests use, and further down to
    // the simulator's own. Both must understand it the same way.
    const orvex::test::CamSimState s = orvex::test::CamSimState::parse(formatState(b.sim));
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.mode, QStringLiteral("pdm"));
    QCOMPARE(s.cameras.size(), 2);
    for (int cam = 0; cam < 2; ++cam) {
        const auto& file = b.sim.camera(cam).regs;
        const orvex::test::CamSimState::Camera read = s.cameras.value(cam);
        // An equal count shows that no register is missing or extra; the loop then compares the
        // contents. 30h registers are read as words, all others as single bytes.
        QCOMPARE(read.registers.size(), int(file.all().size()));
        for (const auto& [key, value] : file.all()) {
            const int got = keyGroup(key) == 0x30 ? read.word(keyAddress(key))
                                                  : read.bits(keyGroup(key), keyAddress(key));
            QCOMPARE(got, int(value));
        }
        QCOMPARE(read.title, file.title());
    }
    // Cameras are looked up by their padded ID, " 12" for 12. The red gain of 0x0D00 confirms that
    // it is the second camera.
    QVERIFY(s.cameraById(" 12"));
    QCOMPARE(s.cameraById(" 12")->word(0x18), 0x0D00);
    QCOMPARE(s.cameras[0].count(QStringLiteral("writes")), 1);
    QCOMPARE(s.cameras[1].count(QStringLiteral("frames")), 0);
    // The total includes the foreign frame and the one with the bad checksum, which is why it is 3
    // while the first camera has just one write.
    QCOMPARE(s.count(QStringLiteral("frames")), 3);
    QCOMPARE(s.count(QStringLiteral("foreign")), 1);
    QCOMPARE(s.violation(QStringLiteral("checksum")), 1);
    QCOMPARE(s.violationTotal(), 1);

    CamSim loaded(c);
    QString error;
    QVERIFY2(applyState(formatState(b.sim), loaded, &error), qPrintable(error));
    for (int cam = 0; cam < 2; ++cam)
        QVERIFY(loaded.camera(cam).regs == b.sim.camera(cam).regs);
    // Loading restores registers and titles but not the counters, so a new run starts counting
    // from 0.
    QCOMPARE(loaded.count(Counter::Frames), 0);
}

// A FIFO as the state file is neither waited on nor replaced; a link to a file is written
// through, the link staying a link.
void TestCamSim::stateFile_onlyARegularFile() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer appears. Loading therefore has to
    // refuse it beforehand, or this test would hang.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    CamSim sim(quick());
    QString error;
    QVERIFY(!loadStateFile(fifo, sim, &error));
    QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
    QVERIFY(!saveStateFile(fifo, sim, &error));
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

    const QString real = dir.filePath(QStringLiteral("real"));
    const QString link = dir.filePath(QStringLiteral("link"));
    // The target does not exist yet, so the link points nowhere until saving creates the file
    // behind it. Replacing the link itself with a new file would fail the next check.
    QVERIFY(QFile::link(real, link));
    QVERIFY2(saveStateFile(link, sim, &error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(real).isFile() && QFileInfo(real).size() > 0);
    QVERIFY2(loadStateFile(link, sim, &error), qPrintable(error));
}

void TestCamSim::stateFile_rejectsMalformedLines_data() {
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("value register with one byte") << QByteArray("cam 0 30/18 0C");
    QTest::newRow("bit register with two bytes") << QByteArray("cam 0 20/04 19 00");
    QTest::newRow("not hex") << QByteArray("cam 0 20/04 1G");
    QTest::newRow("no camera number") << QByteArray("cam x 20/04 19");
    QTest::newRow("bad register name") << QByteArray("cam 0 2004 19");
    QTest::newRow("title without closing quote") << QByteArray("cam 0 48/00 \"OPEN");
    QTest::newRow("unknown escape") << QByteArray("cam 0 48/00 \"A\\qB\"");
}

void TestCamSim::stateFile_rejectsMalformedLines() {
    QFETCH(QByteArray, line);

    CamSim sim(quick());
    QString error;
    QVERIFY(!applyState("cam 0 20/04 2D\n" + line + '\n', sim, &error));
    QVERIFY2(error.startsWith(QLatin1String("line 2")), qPrintable(error));
    // The tests' own reader must reject the same lines; if it were more lenient, a damaged state
    // file could go unnoticed.
    QVERIFY(!orvex::test::CamSimState::parse("cam 0 20/04 2D\n" + line + '\n').ok());
}

void TestCamSim::options_rejectsBadCommandLines_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");  // part of the message

    QTest::newRow("neither pty nor port") << QStringList{"--log"} << "either --pty";
    QTest::newRow("both pty and port")
        << QStringList{"--pty", "--port", "/dev/ttyS0"} << "either --pty";
    QTest::newRow("link without pty")
        << QStringList{"--port", "/dev/ttyS0", "--link", "x"} << "--link needs --pty";
    QTest::newRow("rate above one") << QStringList{"--pty", "--nak-rate", "1.5"} << "--nak-rate";
    QTest::newRow("unknown mode") << QStringList{"--pty", "--mode", "abc"} << "--mode";
    QTest::newRow("ids without pdm") << QStringList{"--pty", "--ids", "1,2"} << "--ids";
    QTest::newRow("nine ids") << QStringList{"--pty", "--mode", "pdm", "--ids", "1,2,3,4,5,6,7,8,9"}
                              << "at most eight";
    // IDs are compared after the padding is removed, so "5" and "  5" are the same camera.
    QTest::newRow("same id twice, padded or not")
        << QStringList{"--pty", "--mode", "pdm", "--ids", "5,  5"} << "twice";
    QTest::newRow("unknown set-up") << QStringList{"--pty", "--auto-result", "grey=01"} << "grey";
    QTest::newRow("unknown option") << QStringList{"--pty", "--fast"} << "fast";
    QTest::newRow("tally without a port") << QStringList{"--pty", "--tally-to", "localhost"}
                                          << "HOST:PORT";
    QTest::newRow("tally to port 0") << QStringList{"--pty", "--tally-to", "localhost:0"}
                                     << "HOST:PORT";
    QTest::newRow("unknown tally protocol")
        << QStringList{"--pty", "--tally-to", "h:1", "--tally-protocol", "tsl4"} << "tsl4";
    // Each cut is programme/preview@milliseconds, and the times must rise. 400 after 500 is
    // refused, and the message quotes the offending cut.
    QTest::newRow("cuts out of order")
        << QStringList{"--pty", "--tally-to", "h:1", "--tally-script", "1/2@0,2/1@500,3/1@400"}
        << "3/1@400";
    QTest::newRow("first cut not at 0")
        << QStringList{"--pty", "--tally-to", "h:1", "--tally-script", "1/2@100"} << "1/2@100";
    QTest::newRow("loop shorter than the cuts")
        << QStringList{"--pty", "--tally-to", "h:1", "--tally-script", "1/2@0,2/1@500;500"}
        << "length";
    QTest::newRow("tally options without a destination")
        << QStringList{"--pty", "--tally-protocol", "tsl3.1"} << "need --tally-to";
}

void TestCamSim::options_rejectsBadCommandLines() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);

    QString why;
    // A failed parse returns no options at all and puts the reason into `why`, of which each row
    // checks just a telling part.
    QVERIFY(!parseOptions(args, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestCamSim::tallySource_playsTheScriptInALoop() {
    using std::chrono::milliseconds;
    QString why;
    const std::optional<Options> o =
        parseOptions({"--pty", "--tally-to", "[::1]:8900", "--tally-protocol", "tsl3.1",
                      "--tally-script", "1/2@0,2/1@400,3/-@800;1200", "--tally-refresh", "300"},
                     &why);
    QVERIFY2(o, qPrintable(why));
    QCOMPARE(o->tallyHost, QStringLiteral("::1"));
    QCOMPARE(o->tallyPort, quint16(8900));
    const TallySource source(o->tallyWire, o->tallyScript, o->tallyRefresh);
    const struct {
        int at, programme, preview, next;
    } steps[] = {{0, 1, 2, 300},    {300, 1, 2, 400},   {399, 1, 2, 400},  {400, 2, 1, 700},
                 {800, 3, -1, 1100}, {1100, 3, -1, 1200}, {1200, 1, 2, 1500}, {2500, 1, 2, 2800}};
    for (const auto& s : steps) {
        const Cut& cut = source.cutAt(milliseconds(s.at));
        QCOMPARE(cut.programme, s.programme);
        QCOMPARE(cut.preview, s.preview);
        QCOMPARE(source.nextSend(milliseconds(s.at)).count(), qint64(s.next));
    }
    // 3.1: one datagram per address; tally 1 programme, tally 2 preview, brightness 3.
    const QList<QByteArray> v31 = source.packets(milliseconds(0));
    QCOMPARE(v31.size(), 3);
    // The first byte is 80h plus the address. The second is 30h for brightness, with 1 added for
    // programme and 2 for preview. The text is filled with spaces to 16 characters. Camera 3 is in
    // neither place but still gets a datagram.
    QCOMPARE(v31[0], hex("81 31") + QByteArray("CAM 1           "));
    QCOMPARE(v31[1], hex("82 32") + QByteArray("CAM 2           "));
    QCOMPARE(v31[2], hex("83 30") + QByteArray("CAM 3           "));

    // 5.0: one packet, a display message per address, both lamps; over TCP FEh is doubled.
    TallyScript high;
    high.cuts = {Cut{milliseconds(0), 254, 1}};
    // The leading 1c00 is the length, low byte first: 28 bytes follow, 4 of header, 13 for camera
    // 254 and 11 for camera 1. D1 marks programme on both lamps and E2 preview.
    QCOMPARE(tsl5Packet({254, 1}, high.cuts[0]), hex("1c00 00 00 0000 fe00 d100 0700") + "CAM 254" +
                                                     hex("0100 e200 0500") + "CAM 1");
    // Over TCP, FE 02 marks the start of a packet, so an FE inside must be sent twice. The length
    // still says 28 and does not count the doubled byte.
    QCOMPARE(TallySource(TallyWire::Umd5Tcp, high, milliseconds(1000)).packets(milliseconds(0)),
             QList<QByteArray>{hex("fe02 1c00 00 00 0000 fefe00 d100 0700") + "CAM 254" +
                               hex("0100 e200 0500") + "CAM 1"});

    // No script given: cameras 1 and 2 cut every four seconds.
    const std::optional<Options> plain = parseOptions({"--pty", "--tally-to", "h:9"}, &why);
    QVERIFY(plain);
    const TallySource demo(plain->tallyWire, plain->tallyScript, plain->tallyRefresh);
    QCOMPARE(demo.cutAt(milliseconds(4000)).programme, 2);
    QCOMPARE(demo.cutAt(milliseconds(8000)).programme, 1);
}

void TestCamSim::options_fillTheConfig() {
    QString why;
    const std::optional<Options> o = parseOptions({"--pty",
                                                   "--link",
                                                   "/tmp/cam",
                                                   "--mode",
                                                   "pdm",
                                                   "--ids",
                                                   "5,12",
                                                   "--baud",
                                                   "2400",
                                                   "--reply-delay",
                                                   "20",
                                                   "--auto-delay",
                                                   "1500",
                                                   "--auto-result",
                                                   "white=02,shading=19",
                                                   "--nak-rate",
                                                   "0.25",
                                                   "--split-answers",
                                                   "--split-gap-ms",
                                                   "7",
                                                   "--mute-after",
                                                   "9",
                                                   "--seed",
                                                   "99",
                                                   "--strict"},
                                                  &why);
    QVERIFY2(o, qPrintable(why));
    const Config& c = o->sim;
    QCOMPARE(o->link, QStringLiteral("/tmp/cam"));
    QVERIFY(o->strict);
    QVERIFY(c.mode == Mode::Pdm);
    QCOMPARE(c.ids, (QList<QByteArray>{"5", "12"}));
    QCOMPARE(c.baud, 2400);
    QCOMPARE(c.replyDelay, Micros(20ms));
    QCOMPARE(c.autoDelay, Micros(1500ms));
    QCOMPARE(c.autoResults.white, quint8(0x02));
    // Giving some of the results must not disturb the others, which is why black is left out of
    // the command line.
    QCOMPARE(c.autoResults.black, quint8(0x00));  // not given: stays the default
    QCOMPARE(c.autoResults.shading, quint8(0x19));
    QCOMPARE(c.nakRate, 0.25);
    QVERIFY(c.splitAnswers);
    QCOMPARE(c.splitGap, Micros(7ms));
    QCOMPARE(c.muteAfter, qint64(9));
    QCOMPARE(c.seed, quint64(99));
    // Pacing stays on unless it is switched off, in contrast to the configuration from quick().
    QVERIFY(c.pacing);

    // With no other option the plain mode at 9600 baud applies, and no faults are injected.
    const std::optional<Options> plain = parseOptions({"--pty"}, &why);
    QVERIFY(plain);
    QVERIFY(plain->sim.mode == Mode::Svw);
    QCOMPARE(plain->sim.baud, 9600);
    QCOMPARE(plain->sim.nakRate, 0.0);
}
