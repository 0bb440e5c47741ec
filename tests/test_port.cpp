/*
 * Checks the way from a port name to the bytes on the line, partly against fakes and partly
 * against pseudo terminals. PortControl takes a port through open, two flushes, line settings and
 * DTR, and hands failures to a prompter as a fixed text plus the port's own detail. The fakes
 * record calls and boxes for exact comparison; elsewhere QtSerialPort opens one end of an openpty
 * pair while the test plays the device on the other. ORVX_ environment variables redirect the port
 * names and belong to the whole process, so a test that sets one clears it again. Reports and
 * buffered bytes need the event loop to run.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QtTest>

#include "link/Link.h"
#include "link/PortControl.h"
#include "link/PortErrors.h"
#include "link/QtSerialPort.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

class PortTest : public QObject {
    Q_OBJECT
private slots:
    void openErrorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("-1") << -1 << "デバイス名が無効である";
        QTest::newRow("-2") << -2 << "デバイスがすでにオープンされている";
        QTest::newRow("-3") << -3 << "デバイスをオープンできない";
        QTest::newRow("-4") << -4 << "デバイスキュー用にメモリを確保することができない";
        QTest::newRow("-5") << -5 << "デフォルトパラメータのエラー";
        QTest::newRow("-10") << -10 << "ハードウェアが存在しない";
        QTest::newRow("-11") << -11 << "サポートされていないバイトサイズ";
        QTest::newRow("-12") << -12 << "サポートされていないボーレート";
        QTest::newRow("-6 unknown") << -6 << "エラーが発生したが、原因が不明";
        QTest::newRow("-99 unknown") << -99 << "エラーが発生したが、原因が不明";
    }
    void openErrorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(OpenErrorText(code), text);
    }

    void commErrorTexts_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        // 0009h is 0001h plus 0008h, and the lower bit's text comes first. Each text ends with CR
        // LF, the last one included.
        QTest::newRow("0001h+0008h in table order")
            << 0x0009 << "受信キューのオーバーフロー\r\nフレーミナグエラーを検出\r\n";
        QTest::newRow("4000h alone: unknown cause, no line end")
            << 0x4000 << "エラーが発生したが、原因が不明";
        QTest::newRow("0 is unknown too") << 0 << "エラーが発生したが、原因が不明";
        // C100h is 8000h + 4000h + 0100h. 4000h adds nothing here; the unknown-cause text appears
        // when no bit has given a text, as in the two rows above.
        QTest::newRow("8000h+0100h, unlisted 4000h ignored")
            << 0xC100
            << "送信キューのオーバーフロー\r\n要求された通信モードをデバイスがサポートしていない\r"
               "\n";
        // BFFFh is the full word without 4000h. The empty text tells the test body to check the
        // shape of the result instead of the whole string.
        QTest::newRow("every listed bit") << 0xBFFF << QString();
    }
    void commErrorTexts() {
        QFETCH(int, word);
        QFETCH(QString, text);
        const QString got = CommErrorText(static_cast<quint16>(word));
        if (text.isEmpty()) {
            // Fifteen bits are set but fourteen line ends are expected, so not every set bit
            // brings a line of its own. Adding or dropping a listed text changes this count.
            QCOMPARE(got.count(QStringLiteral("\r\n")), 14);
            QVERIFY(got.startsWith(QStringLiteral("受信キューのオーバーフロー\r\n")));
        } else {
            QCOMPARE(got, text);
        }
    }

    void settingsText_andItsParsing() {
        QCOMPARE(LineSettingsText("COM1", "9600"), QStringLiteral("COM1:9600,n,8,1"));
        LineSettings s;
        // Zero means the text was parsed. The parity letter is given in lower case and comes back
        // as 'N'.
        QCOMPARE(BuildLineSettings("COM2:4800,n,8,1", &s), 0);
        QCOMPARE(s.baud, 4800);
        QCOMPARE(s.dataBits, 8);
        QCOMPARE(s.parity, 'N');
        QCOMPARE(s.stopBits, 1);
        // A missing baud rate and a missing device name are both refused, though the rest of the
        // text is well formed.
        QVERIFY(BuildLineSettings("COM1:,n,8,1", &s) != 0);
        QVERIFY(BuildLineSettings(":9600,n,8,1", &s) != 0);
    }

    void openPort_configuresAndRaisesDtr_closePortDropsIt() {
        test::FakeSerialPort port;
        test::ScriptedPrompter prompter;
        PortControl pc(port, prompter);
        pc.OpenPort("COM2", "4800");
        // The order matters: DTR goes up last, so the device is not signalled before the queues
        // are flushed and the line is set.
        QCOMPARE(port.calls, (QStringList{"open COM2 1024 128", "flush 0", "flush 1",
                                          "state 4800 8N1", "dtr on"}));
        QVERIFY(prompter.boxes.isEmpty());
        // Forgets the opening calls, so the next comparison sees just the closing ones. DTR drops
        // first, while the port is still open to carry the change.
        port.calls.clear();
        pc.ClosePort();
        QCOMPARE(port.calls, (QStringList{"dtr off", "close"}));
    }

    void openPort_identifierZeroIsSuccess_andFailuresAreShownAndTheSequenceGoesOn() {
        test::FakeSerialPort port;
        test::ScriptedPrompter prompter;
        port.detail = QStringLiteral("/dev/ttyS0: Permission denied");
        port.flushResult = IE_NOPEN;
        port.stateResult = IE_BAUDRATE;
        PortControl pc(port, prompter);
        pc.OpenPort("COM1", "9600");
        // Identifier 0 is a valid port. A test for a positive identifier would take it for a
        // failed open and skip the later steps.
        QCOMPARE(pc.commId(), 0);
        // Three failed steps give three boxes in call order: flush 0, flush 1, state. A line feed
        // joins the text for the code to the port's detail.
        QCOMPARE(prompter.texts(),
                 (QStringList{"デバイスをオープンできない\n/dev/ttyS0: Permission denied",
                              "デバイスをオープンできない\n/dev/ttyS0: Permission denied",
                              "サポートされていないボーレート\n/dev/ttyS0: Permission denied"}));
        QCOMPARE(prompter.boxes[0].type, Prompter::Plain);
        QCOMPARE(prompter.boxes[0].title, QStringLiteral("Orvex Control"));
        QVERIFY(port.calls.contains("dtr on"));
    }

    // Each failed flush shows the text of its own code.
    void openPort_failedFlush_showsItsOwnCode_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("hardware") << int(IE_HARDWARE);
        QTest::newRow("memory") << int(IE_MEMORY);
        QTest::newRow("not open") << int(IE_NOPEN);
    }
    void openPort_failedFlush_showsItsOwnCode() {
        QFETCH(int, code);
        test::FakeSerialPort port;
        test::ScriptedPrompter prompter;
        port.detail = QStringLiteral("/dev/ttyS0");
        port.flushResult = code;
        PortControl pc(port, prompter);
        pc.OpenPort("COM1", "9600");
        const QString text = OpenErrorText(code) + QStringLiteral("\n/dev/ttyS0");
        // Both flushes return the same code, so its text is expected twice. One fixed text for
        // flush failures could not satisfy all three rows.
        QCOMPARE(prompter.texts(), (QStringList{text, text}));
        QVERIFY(port.calls.contains("flush 0") && port.calls.contains("flush 1"));
    }

    void openPort_thatFails_isReportedOnce() {
        test::FakeSerialPort port;
        test::ScriptedPrompter prompter;
        port.openResult = IE_BADID;
        port.detail = QStringLiteral("/dev/ttyS2: No such file or directory");
        PortControl pc(port, prompter);
        // The first open succeeds with identifier 4, which gives the later failed open an old
        // identifier to leave in place.
        port.openResult = 4;
        pc.OpenPort("COM3", "9600");
        pc.ClosePort();
        port.openResult = IE_BADID;
        pc.OpenPort("COM3", "9600");
        QCOMPARE(prompter.texts(),
                 QStringList{"デバイス名が無効である\n/dev/ttyS2: No such file or directory"});
        // A failed open does not overwrite the identifier, so commId() alone does not tell whether
        // the port is open now.
        QCOMPARE(pc.commId(), 4);
        prompter.boxes.clear();
        pc.ClosePort();
        QVERIFY(prompter.boxes.isEmpty());
    }

    void deviceNames_mapToLinuxDevices_orTheirOverrides() {
        qunsetenv("ORVX_COM2");
        // Port names count from 1 and the Linux devices from 0, so COM3 becomes ttyS2.
        QCOMPARE(ResolveDevice("COM1"), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(ResolveDevice("COM3"), QStringLiteral("/dev/ttyS2"));
        qputenv("ORVX_COM2", "/dev/ttyUSB0");
        QCOMPARE(ResolveDevice("COM2"), QStringLiteral("/dev/ttyUSB0"));
        qunsetenv("ORVX_COM2");
    }

    void missingDevice_reportsTheFixedTextAndTheSystemReason() {
        qputenv("ORVX_COM3", "/dev/orvex-no-such-device");
        QtSerialPort port;
        test::ScriptedPrompter prompter;
        PortControl pc(port, prompter);
        pc.OpenPort("COM3", "9600");
        // Cleared before the checks, because a failing check returns from the function at once and
        // would leave the variable set for later tests.
        qunsetenv("ORVX_COM3");
        QCOMPARE(prompter.boxes.size(), 1);
        const QStringList lines = prompter.boxes[0].text.split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], OpenErrorText(IE_BADID));
        QVERIFY2(lines[1].startsWith(QStringLiteral("/dev/orvex-no-such-device: ")),
                 qPrintable(lines[1]));
        QVERIFY(!port.isOpen());
    }

    // However the system words it, the reason line says the device went, then why.
    void lostDevice_reasonLineSaysLostOrRemoved_thenTheSystemsReason_data() {
        QTest::addColumn<bool>("nodeRemoved");
        QTest::newRow("far end of the line closed") << false;
        QTest::newRow("device node removed") << true;
    }
    void lostDevice_reasonLineSaysLostOrRemoved_thenTheSystemsReason() {
        QFETCH(bool, nodeRemoved);
        int master = -1, slave = -1;
        char name[256] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        QTemporaryDir dir;
        // The port is opened through a link in a temporary directory, so the test can take the
        // device's name away without touching the terminal behind it.
        const QString device = dir.filePath("camera");
        QVERIFY(QFile::link(QString::fromLocal8Bit(name), device));
        qputenv("ORVX_COM1", QFile::encodeName(device));
        QtSerialPort port;
        test::ScriptedPrompter prompter;
        PortControl pc(port, prompter);
        pc.OpenPort("COM1", "9600");
        qunsetenv("ORVX_COM1");
        ::close(slave);
        QVERIFY(port.isOpen());
        int lost = 0;
        port.setLostHandler([&] { ++lost; });

        // Removing the link leaves the line working, since master stays open, so the port has to
        // notice that the path is gone. Closing master hangs up the line while the path still
        // exists.
        if (nodeRemoved) {
            QVERIFY(QFile::remove(device));
        } else {
            ::close(master);
        }
        QTRY_VERIFY_WITH_TIMEOUT(lost > 0, 5000);
        const QString prefix = device + QStringLiteral(": device lost or removed (");
        const QString detail = port.failureDetail();
        // The closing bracket takes one character, so a size above the prefix plus one means there
        // is a reason between the brackets.
        QVERIFY2(detail.startsWith(prefix) && detail.endsWith(QLatin1Char(')')) &&
                     detail.size() > prefix.size() + 1,
                 qPrintable(detail));
        // One more round of events would deliver a second report of the same loss.
        QCoreApplication::processEvents();
        QCOMPARE(lost, 1);
        QVERIFY(!port.isOpen());
        // In the other row master is already closed, and closing its number again could hit a
        // descriptor opened since.
        if (nodeRemoved)
            ::close(master);
    }

    void pseudoTerminal_realPortIs9600_8N1_andSendsFramesByteExact() {
        int master = -1, slave = -1;
        char name[256] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        qputenv("ORVX_COM1", name);

        QtSerialPort port;
        test::ScriptedPrompter prompter;
        PortControl pc(port, prompter);
        pc.OpenPort("COM1", "9600");
        qunsetenv("ORVX_COM1");
        QVERIFY2(prompter.boxes.isEmpty(), qPrintable(prompter.texts().join('|')));
        QVERIFY(port.isOpen());

        // Terminal settings belong to the terminal, not to one descriptor, so the test's slave end
        // shows what the port has set.
        termios t{};
        QCOMPARE(tcgetattr(slave, &t), 0);
        QCOMPARE(cfgetospeed(&t), speed_t(B9600));
        QCOMPARE(cfgetispeed(&t), speed_t(B9600));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
        QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));

        Link link(prompter);
        link.setPort(&port);
        // The four arguments appear as the third to sixth bytes of the frame, 20 as 14h.
        link.QueueWriteFrame(0x30, 0x2B, 20, 0);
        link.ackWaitTick();
        link.answerWaitTick();
        link.tick();

        QByteArray got;
        const QByteArray want = QByteArray::fromHex("02 04 30 2B 14 00 8C FF");
        // Up to 50 waits of 20 ms, about one second, ending early once eight bytes are in. A read
        // may return part of the frame, so the pieces are appended.
        for (int i = 0; i < 50 && got.size() < want.size(); ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[64];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
            }
            // Qt sends buffered bytes from the event loop; without this call the frame could stay
            // in the buffer.
            QCoreApplication::processEvents();
        }
        QCOMPARE(got.toHex(' '), want.toHex(' '));

        // And the camera's ACK reaches the link through the real port.
        QCOMPARE(::write(master, "\x06", 1), ssize_t(1));
        // The macro evaluates the expression again on each try, so the link keeps ticking until
        // its queue is empty. The inner brackets keep the comma from splitting the macro's
        // arguments.
        QTRY_COMPARE_WITH_TIMEOUT((link.tick(), link.queueLength()), 0, 2000);

        pc.ClosePort();
        QVERIFY(!port.isOpen());
        ::close(slave);
        ::close(master);
    }

    // One device under two names (a link to it and its own path) is one device: the second
    // open is refused and names the program holding the lock; the device is opened
    // exclusively. When the panel opens it again on its own after it was lost, a device that
    // another program holds by then is refused too, naming that program (root is not kept out
    // by the exclusive open), and taken as soon as it is free. The operator's own open is not
    // refused for it.
    void oneDevice_twoNamesOpenItOnce_andAReopenNeverSharesIt() {
        int master = -1, slave = -1;
        char name[256] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);  // the program started below gets neither end
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("camera"));
        QVERIFY(QFile::link(QString::fromLocal8Bit(name), link));
        qputenv("ORVX_COM2", QFile::encodeName(link));
        qputenv("ORVX_COM3", name);
        // Runs on each way out of the function, including the early return of a failed check.
        const auto unset = qScopeGuard([] {
            qunsetenv("ORVX_COM2");
            qunsetenv("ORVX_COM3");
        });

        QtSerialPort first, second;
        QCOMPARE(first.open("COM2", kRxQueueBytes, kTxQueueBytes), 0);
        int exclusive = 0;
        // Asked through the test's own slave end: the exclusive mark belongs to the terminal, so
        // it shows what first has set.
        QCOMPARE(::ioctl(slave, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 1);
        QCOMPARE(second.open("COM3", kRxQueueBytes, kTxQueueBytes), int(IE_OPEN));
        QVERIFY2(second.failureDetail().contains(
                     QStringLiteral("locked by test_port (process %1)").arg(::getpid())),
                 qPrintable(second.failureDetail()));
        first.close();

        QProcess other;  // another program with the device open, and no lock of its own
        other.setStandardInputFile(QString::fromLocal8Bit(name));
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        // Once started, the child holds the terminal as its standard input, so the reopen below
        // cannot run ahead of it.
        QVERIFY(other.waitForStarted());
        QCOMPARE(first.reopen("COM2", kRxQueueBytes, kTxQueueBytes), int(IE_OPEN));
        QVERIFY(!first.isOpen());
        const QString held = QStringLiteral("%1: in use by another program: sleep (process %2)")
                                 .arg(link)
                                 .arg(other.processId());
        QVERIFY2(first.failureDetail().startsWith(held), qPrintable(first.failureDetail()));
        // The same holder does not stop an ordinary open. second is closed again so that its lock
        // does not block the last reopen.
        QCOMPARE(second.open("COM3", kRxQueueBytes, kTxQueueBytes), 0);
        second.close();
        other.kill();
        // The kill call returns before the process has ended; the terminal is free once it has.
        QVERIFY(other.waitForFinished());
        QCOMPARE(first.reopen("COM2", kRxQueueBytes, kTxQueueBytes), 0);
        QVERIFY(first.isOpen());
        first.close();
        ::close(slave);
        ::close(master);
    }

    // Qt reports a write failure after write() returned, when it sends the buffered bytes,
    // and may repeat it for every write: the panel shows it once, as a failed write's error
    // word, and again only after bytes went out.
    void writeErrorAfterWriteReturned_isShownOnce_andAgainAfterBytesWentOut() {
        int master = -1, slave = -1;
        char name[256] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        qputenv("ORVX_COM1", name);
        QtSerialPort port;
        test::ScriptedPrompter prompter;
        PortControl pc(port, prompter);
        pc.OpenPort("COM1", "9600");
        qunsetenv("ORVX_COM1");
        QVERIFY(port.isOpen());
        Link link(prompter);
        link.setPort(&port);
        // The port reports a failure here, and the link then takes the port's error word and shows
        // it through the prompter.
        port.setWriteErrorHandler([&] { link.showErrorWord(); });

        // A thousand failures arrive before the event loop runs again and must end in one box. The
        // second pass of events gives a late box the chance to appear.
        for (int i = 0; i < 1000; ++i)
            port.onError(QSerialPort::WriteError);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(prompter.boxes.size(), 1);
        QVERIFY(prompter.boxes[0].text.startsWith(CommErrorText(CE_UNNAMED)));
        QVERIFY2(prompter.boxes[0].text.contains(QLatin1String(name)),
                 qPrintable(prompter.boxes[0].text));
        QCOMPARE(port.takeErrorWord(), quint16(0));  // taken by the box

        // Bytes go out again; a new failure is news.
        QCOMPARE(port.write(QByteArray("\x06", 1)), 1);
        const auto arrived = [&] {
            pollfd p{master, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrived(), 2000);
        // Qt can announce written bytes after they have reached the other end, so the port gets
        // another pass of events before the next failure.
        QCoreApplication::processEvents();
        port.onError(QSerialPort::WriteError);
        QTRY_COMPARE_WITH_TIMEOUT(prompter.boxes.size(), 2, 2000);
        // link is declared after port and so is destroyed first. The handler refers to link and
        // must be gone by then.
        port.setWriteErrorHandler(nullptr);
        pc.ClosePort();
        ::close(slave);
        ::close(master);
    }
};

QTEST_GUILESS_MAIN(PortTest)
#include "test_port.moc"
