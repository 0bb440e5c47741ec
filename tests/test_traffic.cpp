/*
 * Drives a link over a fake serial port and checks how its traffic is put into rows, filtered,
 * exported as CSV and written to a rotating log file. Tests that need a link build their own Rig:
 * frames are queued on the link, ticks send them and bring in replies, and the traffic service
 * turns those steps into rows of its model. Time moves only when a test moves it, which is why
 * times and round trips can be compared exactly. The model, the frame descriptions and the log
 * file are also tested on their own.
 */
#include <QtTest>

#include "app/Session.h"
#include "app/traffic/FrameWords.h"
#include "app/traffic/TrafficLog.h"
#include "app/traffic/TrafficService.h"
#include "app/traffic/TrafficText.h"
#include "link/Frames.h"
#include "support/FakeSerialPort.h"
#include "support/LimitedChild.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Wraps a body into a whole frame: 22 04 06 00 becomes 02 04 22 04 06 00 CF FF. The second byte is
// the body length, and the last two are the inverted sum of length and body, low byte first:
// 04+22+04+06 is 30 hex, inverted FFCF.
QByteArray answer(const char* body) {
    return BuildFrame(FrameTarget{}, hex(body));
}

const QByteArray kAck(1, ACK);
const QByteArray kNak(1, NAK);

// A session on a fake port, past the link's start-up wait, with the traffic service's clock
// under the test's hand: every tick is 10 ms later.
struct Rig {
    // Declared first and so destroyed last: the directory is removed after the service and its log
    // are gone.
    QTemporaryDir dir;
    // The session takes ownership of the port and the prompter; these plain pointers are for the
    // tests to reach them and must not be deleted. Both have to stand before session, whose
    // initializer reads them.
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session session{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter),
                    dir.path()};
    TrafficService service{session, dir.filePath(QStringLiteral("log"))};
    // UTC keeps the exported times the same in whatever time zone the tests run.
    QDateTime now{QDate(2026, 12, 22), QTime(20, 15), Qt::UTC};
    test::ManualClock lineClock;

    Rig() {
        session.link.setClock(lineClock.fn());
        port->setOpen(true);
        session.link.ackWaitTick();
        session.link.answerWaitTick();
        // The clock captures this, so a Rig must stay where it was built and not be copied or
        // moved.
        service.recorder().setClock([this] { return now; });
    }
    void tick(const QByteArray& chunk = QByteArray()) {
        // Both clocks move before the link runs, and the chunk is fed before it too, so this tick
        // already handles those bytes. A frame sent in one tick and acknowledged in the next
        // therefore has a round trip of 10 ms.
        now = now.addMSecs(10);
        lineClock.advanceMs(10);
        if (!chunk.isEmpty())
            port->feed(chunk);
        session.link.tick();
    }
    // The line's quiet rules after a give-up run their course; the log's clock stands still.
    void lineQuiet() {
        // The longer of the two times satisfies both rules with one step.
        lineClock.advanceMs(qMax(kLateReplyGuardMs, kLateReplyQuietMs));
        session.link.settle();
    }
    void ackTimeOut() {
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            session.link.ackWaitTick();
        lineQuiet();
    }
    // Unlike ackTimeOut() this does not let the line go quiet afterwards; the caller does that
    // when it needs it.
    void answerTimeOut() {
        for (int i = 0; i < kAnswerTimeoutTicks; ++i)
            session.link.answerWaitTick();
    }
    void setLine(bool open) {
        // The port changes before the signal goes out, so a receiver that asks the port sees the
        // new state.
        port->setOpen(open);
        emit session.linkStateChanged();
    }
    // One exchange of every kind, the line lost and back.
    void script() {
        // The order matters: the row tests and the CSV test rely on it, and each tick() moves the
        // log's time by 10 ms. The first write goes out at .010 and is acknowledged at .020; the
        // last tick is at .160, and the line is lost and back without time passing.
        Link& l = session.link;
        l.QueueWriteFrame(0x30, 0x18, -10, 0);
        tick();
        tick(kAck);
        // The value 1 shifted left by 2 gives the byte 04, and F3 is the mask that goes with it,
        // so the body is 20 04 04 F3.
        l.QueueBitsFrame(0x20, 0x04, 1, 2, 0xF3);
        tick();
        // The NAK makes the link send the frame again. The row keeps the time of the first
        // sending, .030, but its round trip runs from the second one at .040 to the ACK at .050.
        tick(kNak);
        tick(kAck);
        l.QueueTextFrame(0x48, 0x00, QStringLiteral("STUDIO 1    "));
        tick();
        tick(kAck);
        l.QueueReadFrame(0x23, 0x04);
        tick();
        // ACK and answer arrive in one chunk, so both are handled in the same tick and the read
        // ends at .090.
        tick(kAck + answer("22 04 06 00"));
        l.QueueStoreCommand();
        tick();
        tick(kAck);
        l.QueueWriteFrame(0x30, 0x2A, 3, 0);
        tick();
        ackTimeOut();
        l.QueueReadFrame(0x33, 0x18);
        tick();
        tick(kAck);
        // The ACK above follows a give-up, so it counts as a sign of life only after this quiet
        // time; that is where the row "answers again" comes from, before the answer itself times
        // out.
        lineQuiet();
        answerTimeOut();
        lineQuiet();
        tick(hex("FF FE"));
        // Byte 4 is the low value byte. Changing 05 to 06 leaves the checksum AC FF, which fits 05
        // only, so the frame is whole but wrong.
        tick(answer("32 18 05 00").replace(4, 1, "\x06"));
        setLine(false);
        setLine(true);
    }
    // The rows shown: what | result | round trip | bytes.
    QStringList rows() const {
        QStringList out;
        for (const TrafficRow& r : service.model().shownRows())
            out << QStringList{r.what, r.result, TrafficCell(r, TrafficColumn::RoundTrip),
                               TrafficCell(r, TrafficColumn::Bytes)}
                       .join(QStringLiteral(" | "));
        return out;
    }
    QStringList whats() const {
        QStringList out;
        for (const TrafficRow& r : service.model().shownRows())
            out << r.what;
        return out;
    }
};

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the caller.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Rows in the tests below are compared as text, in the order in which the model shows them. An
// exchange gets its row when it ends, not when its frame is sent, so rows about other events can
// stand before it.
class TrafficTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedExchanges_giveOneRowEach() {
        Rig rig;
        rig.service.setWindowOpen(true);
        rig.script();
        // The expected bytes go through the same formatting as the rows, so this test is about the
        // words; the CSV test spells the bytes out.
        const QString write = MonitorText(BuildFrame({}, hex("30 18 F6 00"))).trimmed();
        const QString bits = MonitorText(BuildFrame({}, hex("20 04 04 F3"))).trimmed();
        const QString read = MonitorText(BuildFrame({}, hex("23 04"))).trimmed();
        const QString good = MonitorText(answer("22 04 06 00")).trimmed();
        const QStringList rows = rig.rows();
        // Seven exchanges, three changes in whether the camera answers, the noise, the bad frame,
        // and the line lost and back: 14 rows.
        QCOMPARE(rows.size(), 14);
        QCOMPARE(rows.at(0), "R GAIN = -10 | ACK | 10 ms | " + write);
        QCOMPARE(rows.at(1), "WHITE BAL = MEMORY | ACK after 1 NAK | 10 ms | " + bits);
        // section() cuts the joined row at the separators; 0 to 2 leaves out the bytes.
        QCOMPARE(rows.at(2).section(" | ", 0, 2),
                 QStringLiteral("TITLE = 'STUDIO 1' | ACK | 10 ms"));
        QCOMPARE(rows.at(3),
                 "read 23/04 (IRIS, WHITE BAL, AGC) | answer: IRIS = AUTO, WHITE BAL = "
                 "MEMORY, AGC = OFF | 10 ms | " +
                     read + " / " + good);
        QCOMPARE(rows.at(4), QStringLiteral("EEPROM store | ACK | 10 ms | 02 01 61 9D FF"));
        // An exchange given up has no round trip, so the third part is empty.
        QCOMPARE(rows.at(5).section(" | ", 0, 2), QStringLiteral("M.GAIN = 3 | No Acknowledge | "));
        // The camera is not answering from its time-out until anything comes from it.
        QCOMPARE(rows.at(6), QStringLiteral("camera | not answering |  | "));
        QCOMPARE(rows.at(7), QStringLiteral("camera | answers again |  | "));
        QCOMPARE(rows.at(8).section(" | ", 0, 2),
                 QStringLiteral("read 33/18 (R GAIN) | No Answer | "));
        QCOMPARE(rows.at(9), QStringLiteral("camera | not answering |  | "));
        QCOMPARE(rows.at(10), QStringLiteral("noise | ignored |  | FF FE"));
        QCOMPARE(rows.at(11).section(" | ", 0, 1), QStringLiteral("frame | bad checksum, NAK sent"));
        QCOMPARE(rows.at(12).section(" | ", 0, 1), QStringLiteral("line | line lost"));
        QCOMPARE(rows.at(13).section(" | ", 0, 1), QStringLiteral("line | line back"));
        // Only the two give-ups reach the operator as boxes; the NAK, the noise and the bad
        // checksum stay in the traffic rows.
        QCOMPARE(rig.session.linkBoxes.texts(), (QStringList{"No Acknowledge", "No Answer"}));
    }

    // The first column is a small script of step words split at commas, the second the rows it
    // must give, cut to what and result. The words are carried out in stepsAroundAnExchange().
    void stepsAroundAnExchange_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");
        // A resend after a read error is counted apart from one after a NAK, hence 1 resends with
        // 0 NAK. The read error has its own row, which comes first because the exchange is still
        // running.
        QTest::newRow("read error, frame sent again")
            << "write,tick,readError,ack,quiet"
            << QStringList{"read error | frame sent again",
                           "R GAIN = 1 | ACK after 1 resends (0 NAK)"};
        QTest::newRow("two NAKs") << "write,tick,nak,nak,ack"
                                  << QStringList{"R GAIN = 1 | ACK after 2 NAK"};
        QTest::newRow("NAKs, then no ACK")
            << "write,tick,nak,ackTimeOut"
            << QStringList{"R GAIN = 1 | No Acknowledge after 1 NAK", "camera | not answering"};
        // The start of the frame and the bytes left after it are reported in two rows.
        QTest::newRow("frame start that never completes")
            << "stale" << QStringList{"frame start | incomplete frame dropped", "noise | ignored"};
        QTest::newRow("answer nobody asked for")
            << "answer" << QStringList{"R GAIN = 5 | answer nobody asked for"};
        QTest::newRow("ACK nobody waited for") << "ack" << QStringList{"stray ACK | ignored"};
        // The camera replies to a read given up while the next read waits for its ACK: each
        // answer stays with its own register.
        QTest::newRow("late answer of a read given up")
            << "readRed,readGain,tick,ackTimeOut,tick,lateRed,gainAnswer,quiet"
            << QStringList{"read 33/18 (R GAIN) | No Acknowledge",
                           "camera | not answering",
                           "R GAIN = 5 | late answer, taken",
                           "camera | answers again",
                           "late ACK | ignored: not the reply to the frame on the line",
                           "read 33/2A (M.GAIN) | answer: M.GAIN = 3"};
        // A cancelled block: what it never sent is listed, the frame on the line ends as the
        // camera decides.
        QTest::newRow("block cancelled before sending")
            << "open,write,gain,close,cancel"
            << QStringList{"R GAIN = 1 | cancelled, not sent", "M.GAIN = 3 | cancelled, not sent"};
        // The tick sends R GAIN, so the cancel can only take back M.GAIN. That row comes first
        // because R GAIN stays open until its ACK.
        QTest::newRow("block cancelled, its frame on the line acknowledged")
            << "open,write,gain,close,tick,cancel,ack"
            << QStringList{"M.GAIN = 3 | cancelled, not sent", "R GAIN = 1 | ACK"};
        // A NAK would normally bring the frame out again; for a cancelled block it ends the
        // exchange instead. The last tick gives the link the chance to send, and no further row
        // may come of it.
        QTest::newRow("block cancelled, its frame on the line refused")
            << "open,write,gain,close,tick,cancel,nak,tick"
            << QStringList{"M.GAIN = 3 | cancelled, not sent",
                           "R GAIN = 1 | NAK; cancelled, not sent again"};
    }
    void stepsAroundAnExchange() {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        Rig rig;
        rig.service.setWindowOpen(true);
        // The number from openBlock() has to outlast its step, since a later cancel step needs it.
        int block = 0;
        // A word that matches no branch does nothing, so a new step word in the table needs a
        // branch here.
        for (const QString& step : script.split(',')) {
            if (step == QLatin1String("write"))
                rig.session.link.QueueWriteFrame(0x30, 0x18, 1, 0);
            else if (step == QLatin1String("gain"))
                rig.session.link.QueueWriteFrame(0x30, 0x2A, 3, 0);
            else if (step == QLatin1String("open"))
                block = rig.session.link.openBlock();
            else if (step == QLatin1String("close"))
                rig.session.link.closeBlock();
            else if (step == QLatin1String("cancel"))
                rig.session.link.cancelBlock(block);
            else if (step == QLatin1String("tick"))
                rig.tick();
            else if (step == QLatin1String("ack"))
                rig.tick(kAck);
            else if (step == QLatin1String("nak"))
                rig.tick(kNak);
            else if (step == QLatin1String("readError"))
                rig.port->feedReadError(), rig.tick();
            else if (step == QLatin1String("quiet"))
                rig.lineQuiet();
            else if (step == QLatin1String("ackTimeOut"))
                rig.ackTimeOut();
            else if (step == QLatin1String("answer"))
                rig.tick(answer("32 18 05 00"));
            else if (step == QLatin1String("readRed"))
                rig.session.link.QueueReadFrame(0x33, 0x18);
            else if (step == QLatin1String("readGain"))
                rig.session.link.QueueReadFrame(0x33, 0x2A);
            else if (step == QLatin1String("lateRed"))
                rig.tick(kAck + answer("32 18 05 00"));
            else if (step == QLatin1String("gainAnswer"))
                rig.tick(kAck + answer("32 2A 03 00"));
            else if (step == QLatin1String("stale")) {
                // The length byte announces nine body bytes and one arrives, so the frame stays
                // incomplete. The loop runs one tick more than kStalePartialTicks to get past the
                // limit.
                rig.tick(hex("02 09 30"));
                for (int i = 0; i <= kStalePartialTicks; ++i)
                    rig.tick();
            }
        }
        QStringList got;
        for (const QString& r : rig.rows())
            got << r.section(QStringLiteral(" | "), 0, 1);
        QCOMPARE(got, rows);
    }

    void camerasAndOneWay_areNamedInTheRows() {
        Rig rig;
        rig.service.setWindowOpen(true);
        rig.session.settings.mode = ControlMode::MultiCamera;
        rig.session.table.chosenCamera = 2;
        rig.session.table.cameraIds[2] = QStringLiteral("B2");
        // Settings and table are changed first and the rule is applied after them, so the link
        // takes up the new mode and camera; the same order is used for one-way mode below.
        rig.session.applyCurrentCameraRule();
        rig.session.link.QueueWriteFrame(0x30, 0x1A, 7, 0);
        rig.tick();
        rig.tick(kAck);
        rig.session.table.cameraIds[2] = QStringLiteral("C3");  // a frame no camera is set to now
        rig.session.link.QueueWriteFrame(0x30, 0x1A, 8, 0);
        rig.tick();
        rig.tick(kAck);
        rig.session.settings.mode = ControlMode::OneWay;
        rig.session.applyCurrentCameraRule();
        rig.session.link.QueueStoreCommand();
        // One tick is enough here: in one-way mode no reply is awaited, so the row is complete
        // once the frame is sent.
        rig.tick();
        const QList<TrafficRow> rows = rig.service.model().shownRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(TrafficCell(rows.at(0), TrafficColumn::Camera), QStringLiteral("2 B2"));
        QCOMPARE(rows.at(0).what, QStringLiteral("B GAIN = 7"));
        QCOMPARE(rows.at(1).camera, 2);  // C3 is camera 2's ID by the time it is sent
        QCOMPARE(rows.at(1).cameraId, QStringLiteral("C3"));
        QCOMPARE(rows.at(2).what, QStringLiteral("EEPROM store"));
        QCOMPARE(rows.at(2).result, QStringLiteral("sent (1-way)"));
        QCOMPARE(rows.at(2).camera, -1);
    }

    // The bodies are given without frame start, length and checksum. In the bit-field commands the
    // last byte is a mask whose zero bits mark the field: F3 frees bits 2 and 3, so 04 reads as 1,
    // which is MEMORY.
    void frames_areDescribedWithTheRegisterMap_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isAnswer");
        QTest::addColumn<QString>("text");
        // The value is a signed byte: F6 is 246, and 246 - 256 = -10. The value answer further
        // down works alike, EC giving 236 - 256 = -20.
        QTest::newRow("signed byte") << hex("30 18 F6 00") << false << "R GAIN = -10";
        QTest::newRow("switch field") << hex("20 04 04 F3") << false << "WHITE BAL = MEMORY";
        QTest::newRow("two fields at once")
            << hex("20 02 02 F1") << false << "GAMMA = OFF, KNEE = ON, WHITE CLIP = ON";
        // E0 frees the low five bits, and 12 hex is 18.
        QTest::newRow("gain step in dB") << hex("28 07 12 E0") << false << "MAX GAIN = 18dB";
        QTest::newRow("lock scan, frames") << hex("30 38 FF FE") << false << "LOCK SCAN = 2/30";
        QTest::newRow("subcarrier word")
            << hex("30 33 BF 40") << false << "SC FINE = -3, SC COARSE = 2";
        // The upper half of D0 is a signed four-bit number: 13 - 16 = -3.
        QTest::newRow("lens speed nibble") << hex("30 3A D0 00") << false << "IRIS SPEED = -3";
        QTest::newRow("empty title") << hex("48 00 00") << false << "TITLE = ''";
        QTest::newRow("store") << hex("61") << false << "EEPROM store";
        QTest::newRow("read")
            << hex("2B 01") << false
            << "read 2B/01 (LENS TYPE, SHADING MODE, FLD/FRM, GATE SIZE, CAM MODE)";
        QTest::newRow("auto set-up") << hex("40 20") << false << "AUTO BLACK start";
        // Without an entry in the map the text falls back to command, register and the raw bytes.
        QTest::newRow("register not in the map")
            << hex("30 77 01 02") << false << "write 30/77 01 02";
        // The field is known but its value 2 has no name, so the number is shown.
        QTest::newRow("member nobody has") << hex("20 05 02 F8") << false << "SHUTTER = 2";
        QTest::newRow("value answer") << hex("32 2B EC 00") << true << "M.BLK = -20";
        QTest::newRow("auto result") << hex("40 10 01 00") << true << "AUTO WHITE result 01";
        QTest::newRow("answer of an unknown register")
            << hex("2A 7F 01 00") << true << "answer 2A/7F 01 00";
    }
    void frames_areDescribedWithTheRegisterMap() {
        QFETCH(QByteArray, body);
        QFETCH(bool, isAnswer);
        QFETCH(QString, text);
        const QByteArray frame = BuildFrame(FrameTarget{}, body);
        const FrameWords w = isAnswer ? DescribeAnswer(frame, TvSystem::Ntsc)
                                      : DescribeCommand(frame, TvSystem::Ntsc);
        QVERIFY(w.parsed);
        QCOMPARE(w.text, text);
        // Three bytes of a frame that announces nine must be reported as not parsed.
        QVERIFY(!DescribeCommand(hex("02 09 30"), TvSystem::Ntsc).parsed);
    }

    void filters_showTheMatchingRows_data() {
        // A camera of -1 and an empty name let everything through; filters that are set must all
        // match.
        QTest::addColumn<int>("camera");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("whats");
        using F = TrafficModel::ResultFilter;
        // A read counts for every register it fetches, so asking for WHITE BAL also finds the read
        // of 23/04.
        QTest::newRow("register") << -1 << "WHITE BAL" << int(F::All)
                                  << QStringList{"WHITE BAL = MEMORY",
                                                 "read 23/04 (IRIS, WHITE BAL, AGC)"};
        // The filter finds the exchange that had a NAK on its way although it ended with an ACK.
        // The bad frame, which this side refused, belongs to the unparsed rows.
        QTest::newRow("NAK") << -1 << "" << int(F::Nak) << QStringList{"WHITE BAL = MEMORY"};
        QTest::newRow("answers") << -1 << "" << int(F::Answer)
                                 << QStringList{"read 23/04 (IRIS, WHITE BAL, AGC)"};
        QTest::newRow("time-outs")
            << -1 << "" << int(F::NoAcknowledge) << QStringList{"M.GAIN = 3"};
        QTest::newRow("unparsed") << -1 << "" << int(F::Unparsed) << QStringList{"noise", "frame"};
        QTest::newRow("line") << -1 << "" << int(F::Line) << QStringList{"line", "line"};
        // The name alone would also find the write R GAIN = -10; the result narrows it to the
        // read.
        QTest::newRow("register and result")
            << -1 << "R GAIN" << int(F::NoAnswer) << QStringList{"read 33/18 (R GAIN)"};
        QTest::newRow("a camera nothing went to") << 3 << "" << int(F::All) << QStringList{};
    }
    void filters_showTheMatchingRows() {
        QFETCH(int, camera);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QStringList, whats);
        Rig rig;
        rig.service.setWindowOpen(true);
        rig.script();
        // The filters are set after the script has run, so they must work on rows already stored.
        TrafficModel& m = rig.service.model();
        m.setCameraFilter(camera);
        m.setRegisterFilter(name);
        m.setResultFilter(static_cast<TrafficModel::ResultFilter>(result));
        QCOMPARE(rig.whats(), whats);
        // Rows that come later pass the same filters. After the give-ups of the script the
        // first reply counts once the line stayed quiet after it.
        rig.session.link.QueueBitsFrame(0x20, 0x04, 2, 2, 0xF3);
        rig.tick();
        rig.tick(kAck);
        rig.lineQuiet();
        // The new exchange passes only the WHITE BAL filter. It was acknowledged without a NAK, so
        // the result filters leave it out, and the row about the camera names no register.
        QCOMPARE(rig.whats().size(), whats.size() + (name == QLatin1String("WHITE BAL") ? 1 : 0));
        m.setResultFilter(TrafficModel::ResultFilter::All);
        m.setRegisterFilter(QString());
        m.setCameraFilter(-1);
        // 14 rows from the script, the new exchange and the change of the camera's state make 16.
        QCOMPARE(m.rowCount(), 16);  // with the camera answering again
    }

    void model_isBoundedPausedAndCleared() {
        // Room for three rows, few enough to see the oldest go.
        TrafficModel m(3);
        auto row = [](int n) {
            TrafficRow r;
            r.what = QString::number(n);
            r.registers << (n % 2 ? QStringLiteral("ODD") : QStringLiteral("EVEN"));
            return r;
        };
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        m.setRegisterFilter(QStringLiteral("ODD"));
        for (int n = 1; n <= 5; ++n)
            m.append(row(n));
        QCOMPARE(m.storedRows(), 3);  // 3, 4, 5
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.shownRow(0).what, QStringLiteral("3"));
        // The count is read before the filter is lifted, since later changes of the view may emit
        // the signal too.
        QCOMPARE(removed.count(), 1);  // row 1 left the view; row 2 was never shown
        m.setRegisterFilter(QString());
        // Paused, the view stays at 3, 4, 5 while 6 and 7 come in; afterwards it shows the newest
        // three, 5, 6, 7.
        m.setPaused(true);
        m.append(row(6));
        m.append(row(7));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.shownRow(2).what, QStringLiteral("5"));
        m.setPaused(false);
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.shownRow(2).what, QStringLiteral("7"));
        m.clear();
        QCOMPARE(m.rowCount(), 0);
        m.append(row(8));
        QCOMPARE(m.shownRow(0).what, QStringLiteral("8"));
    }

    void csvExport_ofAKnownSequence_isByteExact() {
        Rig rig;
        rig.service.setWindowOpen(true);
        rig.script();
        // The times are those of sending while the order is that of finishing, so "answers again"
        // at .140 stands before the read sent at .130.
        const QByteArray csv = TrafficCsv(rig.service.model().shownRows());
        // Written out in full so that a change of format cannot slip through on both sides. Fields
        // that contain a comma are quoted, values a row does not have are left empty, and CR LF
        // ends each line, the last one included.
        const QByteArray expected =
            "Time,Camera,ID,Direction,Register and value,Result,Round trip (ms),Bytes\r\n"
            "2026-12-22 20:15:00.010,,,out,R GAIN = -10,ACK,10,02 04 30 18 F6 00 BD FE\r\n"
            "2026-12-22 20:15:00.030,,,out,WHITE BAL = MEMORY,ACK after 1 NAK,10,"
            "02 04 20 04 04 F3 E0 FE\r\n"
            "2026-12-22 20:15:00.060,,,out,TITLE = 'STUDIO 1',ACK,10,"
            "02 0F 48 00 53 54 55 44 49 4F 20 31 20 20 20 20 00 FF FC\r\n"
            "2026-12-22 20:15:00.080,,,out,\"read 23/04 (IRIS, WHITE BAL, AGC)\","
            "\"answer: IRIS = AUTO, WHITE BAL = MEMORY, AGC = OFF\",10,"
            "02 02 23 04 D6 FF / 02 04 22 04 06 00 CF FF\r\n"
            "2026-12-22 20:15:00.100,,,out,EEPROM store,ACK,10,02 01 61 9D FF\r\n"
            "2026-12-22 20:15:00.120,,,out,M.GAIN = 3,No Acknowledge,,02 04 30 2A 03 00 9E FF\r\n"
            "2026-12-22 20:15:00.120,,,,camera,not answering,,\r\n"
            "2026-12-22 20:15:00.140,,,,camera,answers again,,\r\n"
            "2026-12-22 20:15:00.130,,,out,read 33/18 (R GAIN),No Answer,,02 02 33 18 B2 FF\r\n"
            "2026-12-22 20:15:00.140,,,,camera,not answering,,\r\n"
            "2026-12-22 20:15:00.150,,,in,noise,ignored,,FF FE\r\n"
            "2026-12-22 20:15:00.160,,,in,frame,\"bad checksum, NAK sent\",,"
            "02 04 32 18 06 00 AC FF\r\n"
            "2026-12-22 20:15:00.160,,,,line,line lost,,\r\n"
            "2026-12-22 20:15:00.160,,,,line,line back,,\r\n";
        QCOMPARE(csv, expected);
    }

    // With the window closed and the log off nothing is put into words, but the steps are
    // kept: the window opened afterwards shows the same rows, with their own times, as if it
    // had been open all along, and goes on from there.
    void windowClosedAndLogOff_stepsAreKept_andShownWhenTheWindowOpens() {
        // The reference: the same script from the same start time with the window open throughout,
        // so the two lists must agree in times as well as in words.
        Rig open;
        open.service.setWindowOpen(true);
        open.script();
        Rig rig;
        QVERIFY(!rig.service.listening());
        rig.script();
        QCOMPARE(rig.service.model().storedRows(), 0);
        QVERIFY(rig.service.keptSteps() > 0);
        rig.service.setWindowOpen(true);
        QVERIFY(rig.service.listening());
        QCOMPARE(rig.rows(), open.rows());
        QCOMPARE(rig.service.model().shownRows(), open.service.model().shownRows());
        // The kept steps are used up when the window opens; otherwise they would be shown twice.
        QCOMPARE(rig.service.keptSteps(), 0);
        rig.session.link.QueueStoreCommand();
        rig.tick();
        rig.tick(kAck);
        rig.lineQuiet();
        // and the camera answers again.
        QCOMPARE(rig.whats().mid(rig.whats().size() - 2), (QStringList{"EEPROM store", "camera"}));
        rig.service.setWindowOpen(false);
        QVERIFY(!rig.service.listening());
    }

    // The kept steps are bounded: the oldest go, and what is left is put into words without
    // pairing an ACK with a frame whose sending was dropped.
    void keptSteps_areBounded_theOldestGo() {
        Rig rig;
        // Set before the script runs, which takes far more than seven steps.
        rig.service.keptCapacity = 7;
        rig.script();
        QCOMPARE(rig.service.keptSteps(), 7);
        rig.service.setWindowOpen(true);
        const QStringList whats = rig.whats();
        // A row needs at least one step, so seven steps cannot give more than seven rows.
        QVERIFY(!whats.isEmpty() && whats.size() <= 7);
        QCOMPARE(whats.last(), QStringLiteral("line"));  // the script ends with the line back
        QVERIFY(!whats.contains(QStringLiteral("R GAIN = -10")));
    }

    void logFile_takesOneLinePerExchange() {
        Rig rig;
        rig.service.setLogEnabled(true);
        QVERIFY(rig.service.listening());
        QVERIFY(rig.service.log());
        rig.script();
        // The lines must have reached the file before it is read.
        rig.service.log()->drain();
        const QByteArray expected = TrafficCsv(rig.service.model().shownRows());
        QCOMPARE(fileBytes(rig.service.log()->filePath()), expected);
        // With the window closed the log was the last reason to listen, so switching it off ends
        // both.
        rig.service.setLogEnabled(false);
        QVERIFY(!rig.service.log());
        QVERIFY(!rig.service.listening());
    }

    void logFile_isRotatedBySize() {
        QTemporaryDir dir;
        TrafficLogLimits limits;
        // A line is 5+3+32+2 = 42 bytes, so 40 lines make 1680, more than three files of 400 can
        // hold; some of the oldest have to go.
        limits.fileBytes = 400;
        limits.keptFiles = 2;
        const int lines = 40;
        {
            TrafficLog log(dir.path(), limits);
            for (int n = 0; n < lines; ++n)
                log.append(QByteArray("line ") + QByteArray::number(n).rightJustified(3, '0') +
                           QByteArray(32, 'x') + "\r\n");
            log.drain();
            QVERIFY(log.failure().isEmpty());
        }
        // Used for its file names only; nothing is appended to it.
        TrafficLog probe(dir.path());
        const QStringList paths = {probe.filePath(), probe.rotatedPath(1), probe.rotatedPath(2)};
        // keptFiles counts the rotated files next to the current one, so with 2 there is no third.
        QVERIFY(!QFile::exists(probe.rotatedPath(3)));
        QList<int> numbers;
        // The paths run from newest to oldest, so going backwards collects the line numbers in
        // rising order.
        for (int i = paths.size() - 1; i >= 0; --i) {
            const QByteArray text = fileBytes(paths.at(i));
            QVERIFY2(text.startsWith(TrafficCsvHeader()), qPrintable(paths.at(i)));
            QVERIFY(text.size() <= limits.fileBytes);
            for (const QByteArray& l : text.split('\n')) {
                // The prefix test skips the header and the empty piece after the last LF; the
                // three digits start at position 5.
                if (l.startsWith("line "))
                    numbers << l.mid(5, 3).toInt();
            }
        }
        // The newest lines, in order, none lost across the files kept.
        QVERIFY(numbers.size() > 3);
        QCOMPARE(numbers.last(), lines - 1);
        for (int i = 1; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), numbers.at(i - 1) + 1);
    }

    void fullDisk_stopsTheLogOnceAndKeepsWhatFitted() {
        QTemporaryDir dir;
        bool ok = false;
        const QByteArray out = test::InLimitedChild(
            test::ChildLimit::FileSize, 2000,
            [&] {
                TrafficLog log(dir.path());
                // 100 lines of 100 bytes are 10000, five times the limit given to the child.
                for (int n = 0; n < 100; ++n)
                    log.append(QByteArray(99, 'x') + '\n');
                log.drain();
                const QString first = log.failure();
                log.append("after\n");
                log.drain();
                // The result comes back as text: the first failure message, a bar, and whether a
                // further append changed it.
                return (first + QLatin1Char('|') + (log.failure() == first ? "same" : "changed"))
                    .toUtf8();
            },
            &ok);
        QVERIFY(ok);
        QVERIFY2(out.contains("logging has stopped"), out.constData());
        QVERIFY2(out.contains("traffic.csv"), out.constData());
        QVERIFY(out.endsWith("|same"));
        const QByteArray written = fileBytes(QDir(dir.path()).filePath("traffic.csv"));
        QVERIFY(written.size() <= 2000);
        // Together with the upper bound this shows that the lines written before the limit was
        // reached are still there.
        QVERIFY(written.size() > 1000);
        QVERIFY(!written.contains("after"));
    }

    void unwritableDirectory_isReportedOnce_andTheLinkGoesOn() {
        Rig rig;
        QFile blocker(rig.dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the directory should be
        blocker.close();
        // The spy is connected before the log is switched on, so that no stop can be missed in the
        // count.
        QSignalSpy stopped(&rig.service, &TrafficService::logStopped);
        rig.service.setLogEnabled(true);
        rig.script();
        // wait() only sees a signal that arrives while it runs, so the stop has to be reported
        // through the event loop and not from within the calls above.
        QVERIFY(stopped.wait(2000));
        rig.session.link.QueueStoreCommand();
        rig.tick();
        rig.tick(kAck);
        rig.lineQuiet();
        // Delivers whatever is still queued, so that a second report would show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(rig.service.log(), nullptr);
        QCOMPARE(rig.session.link.queueLength(), 0);
        QStringList logBoxes;
        // Boxes with other titles may be on the prompter as well, so the title decides which ones
        // count.
        for (const auto& box : rig.prompter->boxes) {
            if (box.title == QLatin1String("Traffic log"))
                logBoxes << box.text;
        }
        QCOMPARE(logBoxes.size(), 1);
        QVERIFY2(logBoxes.first().contains(rig.dir.filePath("log")), qPrintable(logBoxes.first()));
    }
};

QTEST_GUILESS_MAIN(TrafficTest)
#include "test_traffic.moc"
