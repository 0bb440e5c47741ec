/*
 * Builds single frames through the link's queue calls and compares them byte for byte with frames
 * written out by hand. A row of builders_data carries a callable, the frame form and camera ID,
 * the expected bytes and the expected kind; builders gives the link that form and ID, runs the
 * callable and looks at the head of the queue. The link has no port here, so a built frame stays
 * queued for inspection. The other tests check the checksum, the monitor text and the cut of an
 * overlong text on their own.
 */
#include <QtTest>
#include <functional>

#include "link/Frames.h"
#include "link/Link.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

using test::hex;

using Build = std::function<void(Link&)>;

}  // namespace

// Both types travel through QTest's data table, which needs them declared as metatypes. The macro
// must stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(FrameForm)

class FramesTest : public QObject {
    Q_OBJECT
private slots:
    void builders_data() {
        QTest::addColumn<Build>("build");
        QTest::addColumn<FrameForm>("form");
        QTest::addColumn<QString>("camId");
        QTest::addColumn<QByteArray>("frame");
        // 'R' marks a read request; writes, bit fields, texts and the store command are 'S'.
        QTest::addColumn<char>("kind");

        const FrameForm plain = FrameForm::Plain;
        // The data bytes as given: the register map decides them (packed subcarrier phase,
        // lock-scan word; see test_registermap).
        auto write = [](int d1, int d2, quint8 addr = 0x2B) {
            return Build([=](Link& l) { l.QueueWriteFrame(0x30, addr, quint8(d1), quint8(d2)); });
        };
        // The worked examples.
        QTest::newRow("write 30/2B 20")
            << write(20, 0) << plain << "" << hex("02 04 30 2B 14 00 8C FF") << 'S';
        // The ID is right-aligned in three bytes after a leading 01h. Here the sum also takes in
        // the ID and the STX: 20+20+35+02 is 77h, the body from LEN on adds 73h, and the
        // complement of EAh is FF15h.
        QTest::newRow("write, multi-camera ID 5")
            << write(20, 0) << FrameForm::MultiCamera << "5"
            << hex("01 20 20 35 02 04 30 2B 14 00 15 FF") << 'S';
        // The leading 06h stays outside the sum, so the checksum equals that of the plain frame.
        QTest::newRow("write, 1-way")
            << write(20, 0) << FrameForm::OneWay << "" << hex("06 02 04 30 2B 14 00 8C FF") << 'S';
        QTest::newRow("write -20")
            << write(-20, 0) << plain << "" << hex("02 04 30 2B EC 00 B4 FE") << 'S';
        // Coarse 2 takes the top two bits and fine -3 (FDh) the next eight: 10 111111 and 01
        // 000000, which is BF 40.
        QTest::newRow("write 33, subcarrier 2,-3 packed")
            << write(0xBF, 0x40, 0x33) << plain << "" << hex("02 04 30 33 BF 40 99 FE") << 'S';
        QTest::newRow("write 38, lock scan 300")
            << write(0x01, 0x2C, 0x38) << plain << "" << hex("02 04 30 38 01 2C 66 FF") << 'S';
        QTest::newRow("write 38, lock scan -240")
            << write(0xFF, 0x10, 0x38) << plain << "" << hex("02 04 30 38 FF 10 84 FE") << 'S';
        // The second data byte is the mask of the bits to keep: CFh has zeros at bits 4 and 5, the
        // field that 1 << 4 = 10h is written to.
        QTest::newRow("bits 20/04 1<<4 CF")
            << Build([](Link& l) { l.QueueBitsFrame(0x20, 0x04, 1, 4, 0xCF); }) << plain << ""
            << hex("02 04 20 04 10 CF F8 FE") << 'S';
        QTest::newRow("read 33/2B") << Build([](Link& l) { l.QueueReadFrame(0x33, 0x2B); }) << plain
                                    << "" << hex("02 02 33 2B 9F FF") << 'R';
        QTest::newRow("text AB") << Build([](Link& l) { l.QueueTextFrame(0x48, 0x00, "AB"); })
                                 << plain << "" << hex("02 05 48 00 41 42 00 2F FF") << 'S';
        QTest::newRow("store") << Build([](Link& l) { l.QueueStoreCommand(); }) << plain << ""
                               << hex("02 01 61 9D FF") << 'S';

        // Edge cases. Checksums: one's complement of the sum from LEN (or the ID) on.
        QTest::newRow("ID longer than three: last three")
            << write(20, 0) << FrameForm::MultiCamera << "ABCD"
            << hex("01 42 43 44 02 04 30 2B 14 00") + checksumOf(hex("42 43 44 02 04 30 2B 14 00"))
            << 'S';
        QTest::newRow("empty ID: three blanks")
            << write(20, 0) << FrameForm::MultiCamera << ""
            << hex("01 20 20 20 02 04 30 2B 14 00") + checksumOf(hex("20 20 20 02 04 30 2B 14 00"))
            << 'S';
        // 3 << 7 is 180h, and the data byte holds 80h.
        QTest::newRow("shifted value above 255 keeps its low byte")
            << Build([](Link& l) { l.QueueBitsFrame(0x20, 0x01, 3, 7, 0x7F); }) << plain << ""
            << hex("02 04 20 01 80 7F") + checksumOf(hex("04 20 01 80 7F")) << 'S';
        // 7 << 1 is 0Eh, but mask FDh leaves just bit 1 to the field, so 02h is sent and the
        // neighbouring bits stay zero.
        QTest::newRow("a value wider than its field stays inside it")
            << Build([](Link& l) { l.QueueBitsFrame(0x20, 0x02, 7, 1, 0xFD); }) << plain << ""
            << hex("02 04 20 02 02 FD") + checksumOf(hex("04 20 02 02 FD")) << 'S';
        QTest::newRow("a negative value stays inside its field")
            << Build([](Link& l) { l.QueueBitsFrame(0x28, 0x00, -1, 6, 0x3F); }) << plain << ""
            << hex("02 04 28 00 C0 3F") + checksumOf(hex("04 28 00 C0 3F")) << 'S';
        QTest::newRow("empty title: LEN 3, one 00h")
            << Build([](Link& l) { l.QueueTextFrame(0x48, 0x00, ""); }) << plain << ""
            << hex("02 03 48 00 00") + checksumOf(hex("03 48 00 00")) << 'S';
        QTest::newRow("store, 1-way") << Build([](Link& l) { l.QueueStoreCommand(); })
                                      << FrameForm::OneWay << "" << hex("06 02 01 61 9D FF") << 'S';
    }

    void builders() {
        QFETCH(Build, build);
        QFETCH(FrameForm, form);
        QFETCH(QString, camId);
        QFETCH(QByteArray, frame);
        QFETCH(char, kind);

        test::ScriptedPrompter prompter;
        Link link(prompter);
        // The provider has to be in place before build runs, because the form and ID go into the
        // bytes when a frame is queued.
        link.setTargetProvider([=] { return FrameTarget{form, camId}; });
        build(link);
        QCOMPARE(link.queueLength(), 1);
        QCOMPARE(link.queue().head().bytes.toHex(' '), frame.toHex(' '));
        QCOMPARE(link.queue().head().kind, kind);
    }

    void checksumMatchesWorkedExamples() {
        // FFFFh minus the sum, low byte first.
        QCOMPARE(Checksum(hex("04 30 2B 14 00")), quint16(0xFF8C));
        QCOMPARE(Checksum(QByteArray()), quint16(0xFFFF));
        // Sums beyond 16 bits wrap.
        QCOMPARE(Checksum(QByteArray(300, '\xFF')), quint16(~(300 * 255) & 0xFFFF));
    }

    // LEN counts group, address, text and the closing 00h, so at most 252 of the 400 characters
    // fit. STX, LEN and the two checksum bytes make the frame four bytes longer than LEN says.
    void overlongTextIsCutToWhatLenCanCarry() {
        test::ScriptedPrompter prompter;
        Link link(prompter);
        link.QueueTextFrame(0x48, 0x00, QString(400, QLatin1Char('x')));
        const QByteArray f = link.queue().head().bytes;
        QCOMPARE(quint8(f.at(1)), quint8(255));
        QCOMPARE(f.size(), 255 + 4);
        QCOMPARE(CheckReplyFrame(f, f.size()), 0);
    }

    void monitorText() {
        QCOMPARE(MonitorText(hex("02 41 FF")), QStringLiteral("02 41 FF "));
        QCOMPARE(MonitorText(QByteArray()), QString());
        // Three characters a byte, the last blank included: 7 bytes give 21.
        QCOMPARE(MonitorText(hex("02 04 30 2B 14 00 8C")).size(), 21);
    }

private:
    // Works the sum out separately from Checksum, so an error there cannot also slip into the
    // expected frames. The caller passes just the summed bytes, without the STX in a plain frame.
    static QByteArray checksumOf(const QByteArray& summed) {
        const quint16 ck = static_cast<quint16>(~[&] {
            quint32 s = 0;
            for (char c : summed)
                s += quint8(c);
            return s;
        }() & 0xFFFF);
        QByteArray out;
        out.append(char(ck & 0xFF));
        out.append(char(ck >> 8));
        return out;
    }
};

QTEST_GUILESS_MAIN(FramesTest)
#include "test_frames.moc"
