// The panel's command line and start-up without a display, run as the real program.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/Version.h"

namespace {

// The defaults describe a program that never ended. A caller that gets the record back unfilled,
// after a time-out or a failed start, therefore fails at its first check, !crashed.
struct Run {
    int status = -1;
    bool crashed = true;
    QByteArray out, err;
};

// env: changes to the environment; an empty value removes the variable.
Run run(const QStringList& args, const QMap<QString, QString>& env = {}) {
    // Starts from the runner's environment, because the program still needs its paths and library
    // settings; env is laid over it.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it) {
        // Null and empty strings count alike here, so a test cannot set a variable to an empty
        // text, only remove it.
        if (it.value().isEmpty())
            e.remove(it.key());
        else
            e.insert(it.key(), it.value());
    }
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(PANEL_EXE), args);
    Run r;
    // waitForFinished() is false after 20 seconds and also when the program could not be started.
    // The killed process is waited for, so that it is gone before p is destroyed.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit, so callers look at crashed before
    // status.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// No window system at all, whatever the test runner has.
const QMap<QString, QString> kNoDisplay{{QStringLiteral("DISPLAY"), QString()},
                                        {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                        {QStringLiteral("QT_QPA_PLATFORM"), QString()}};

}  // namespace

// Each slot with a twin ending in _data runs once per row of it; the row's columns come in through
// QFETCH.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // The error column leaves out the program's name and the line end, which the test adds to each
    // row.
    void badCommandLine_printsErrorAndUsage_exitsWith2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown long option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "Unknown option 'x'.";
        QTest::newRow("stray argument")
            << QStringList{"ORVX.DAT"} << "Unexpected argument 'ORVX.DAT'.";
        QTest::newRow("directory without its value")
            << QStringList{"--directory"} << "Missing value after '--directory'.";
        // The toolkit's own options pass; what follows them is still checked.
        QTest::newRow("after a toolkit option")
            << QStringList{"-style", "fusion", "--bogus"} << "Unknown option 'bogus'.";
        // A port number has 16 bits, so 65535 is the highest and 70000 cannot be one.
        QTest::newRow("control API port that is none")
            << QStringList{"--api-websocket-port", "70000"}
            << "--api-websocket-port: not a port: 70000";
        // The option takes numeric addresses; a host name is refused, not looked up.
        QTest::newRow("OSC sender that is no address")
            << QStringList{"--api-osc-allow", "hub.local"}
            << "--api-osc-allow: not an address: hub.local";
        QTest::newRow("line of an unknown kind")
            << QStringList{"--line", "bogus://x:1"}
            << "--line: unknown kind of line \"bogus://x:1\" (a device path, tcp://host:port or "
               "rfc2217://host:port)";
        // The scheme is a known one and a host is given, so this gets past the check of the row
        // above and fails on the missing port.
        QTest::newRow("network line without its port")
            << QStringList{"--line", "tcp://camera-box"}
            << "--line: no port number (1 to 65535) in \"tcp://camera-box\"";
    }
    void badCommandLine_printsErrorAndUsage_exitsWith2() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        // Checked before any window: the answer is the same without a display.
        const Run r = run(args, kNoDisplay);
        // A crash or a time-out is told first, since the status below would say nothing then.
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 2);
        // The complaint and the usage go to standard error, so a script that reads standard output
        // gets nothing it could take for an answer.
        QVERIFY(r.out.isEmpty());
        // The line end belongs to the expected start: the error must fill the first line exactly,
        // with the usage after it.
        QVERIFY2(r.err.startsWith("orvex-control: " + error.toUtf8() + "\n"), r.err.constData());
        QVERIFY(r.err.contains("Usage: "));
        QVERIFY(r.err.contains("--directory <dir>"));
    }

    void helpAndVersion_answerWithoutADisplay_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("answer");
        QTest::newRow("help") << "--help"
                              << "Usage: ";
        // Built from the program's own version constant, so a new version needs no change here.
        QTest::newRow("version") << "--version"
                                 << QStringLiteral("orvex-control %1\n").arg(orvex::kVersion);
    }
    void helpAndVersion_answerWithoutADisplay() {
        QFETCH(QString, arg);
        QFETCH(QString, answer);
        const Run r = run({arg}, kNoDisplay);
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(answer.toUtf8()), r.out.constData());
        // The reverse of a bad command line: an answer that was asked for goes to standard output
        // and leaves standard error empty.
        QVERIFY(r.err.isEmpty());
    }

    // A null text in either column makes run() remove that variable.
    void noDisplay_saysSoInOneLine_andExitsWithoutAborting_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::newRow("nothing configured") << QString() << QString();
        QTest::newRow("X display that is not there") << ":4711" << QString();
        QTest::newRow("X asked for, display not there") << ":4711"
                                                        << "xcb";
    }
    void noDisplay_saysSoInOneLine_andExitsWithoutAborting() {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        // A copy of the shared map with two entries replaced; WAYLAND_DISPLAY stays removed in
        // each row, so a Wayland session of the runner cannot supply the missing display.
        QMap<QString, QString> env = kNoDisplay;
        env[QStringLiteral("DISPLAY")] = display;
        env[QStringLiteral("QT_QPA_PLATFORM")] = platform;
        const Run r = run({}, env);
        // Qt aborts the process when it finds no usable platform plugin, which would show here as
        // a crash and not as an exit status.
        QVERIFY2(!r.crashed, "the program aborted");
        QCOMPARE(r.status, 1);
        // One line end in all, and by the last check it is the final character: one whole line
        // with no toolkit warnings around it.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("orvex-control: cannot open its windows: "), r.err.constData());
        QVERIFY(r.err.endsWith('\n'));
    }

    // A directory that cannot be used ends the start with the system's reason.
    void directoryThatCannotBeUsed_saysWhy_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("why");
        QTest::newRow("a plain file") << "@/file"
                                      << "a file is there, not a directory";
        // The reason is asked of the C library and not spelled out, as its wording differs between
        // systems.
        QTest::newRow("under a plain file") << "@/file/below"
                                            << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    }
    void directoryThatCannotBeUsed_saysWhy() {
        QFETCH(QString, given);
        QFETCH(QString, why);
        QTemporaryDir dir;
        // Opening for writing creates the file; it must exist before the program starts, or
        // "@/file" would be a path that can simply be made.
        QFile plain(dir.filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Replaced before the run and before the comparison, so the message is expected to quote
        // the path just as it was passed.
        given.replace(QLatin1Char('@'), dir.path());
        const Run r = run({QStringLiteral("--directory"), given, QStringLiteral("--no-api")},
                          {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 1);
        // The whole of standard error is compared, so a further warning fails the test too.
        QCOMPARE(QString::fromLocal8Bit(r.err),
                 QStringLiteral("orvex-control: cannot use the directory %1: %2\n").arg(given, why));
    }

    // --directory makes the directory and the panel runs in it (as a desktop entry starts it).
    void directory_isMadeAndThePanelWorksInIt_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << "@/a/b"
                              << "@/a/b";
        // QProcess uses no shell, so the program gets the "~" as it stands and has to expand it
        // itself. HOME is the temporary directory, hence "@/Orvex".
        QTest::newRow("home relative") << "~/Orvex"
                                       << "@/Orvex";
    }
    void directory_isMadeAndThePanelWorksInIt() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        given.replace(QLatin1Char('@'), dir.path());
        expected.replace(QLatin1Char('@'), dir.path());

        // A pseudo-terminal as COM1, so the port opens without a message box.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // The other end of a pseudo-terminal can be opened only after both calls, so they come
        // before the program gets its name.
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(ptsname(master));

        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("ORVX_COM1"), slave);
        e.insert(QStringLiteral("ORVX_REPORT_SHOWN"), QStringLiteral("1"));
        // HOME and XDG_CONFIG_HOME both point into the temporary directory, so the settings of
        // whoever runs the test neither change the result nor get changed.
        e.insert(QStringLiteral("HOME"), dir.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        QProcess p;
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(dir.path());
        // No API servers: their fixed ports may be held by another run.
        p.start(QStringLiteral(PANEL_EXE),
                {QStringLiteral("--directory"), given, QStringLiteral("--no-api")});
        QVERIFY(p.waitForStarted());
        // Waits for the panel's own word that it is up. waitForReadyRead() is false after 20
        // seconds without output or when the program has ended, and its error output is then the
        // failure text.
        while (!p.readAllStandardOutput().contains("shown"))
            QVERIFY2(p.waitForReadyRead(20000), p.readAllStandardError().constData());
        // The link under /proc exists only while the process does, so it is read before kill().
        const QString cwd =
            QFileInfo(QStringLiteral("/proc/%1/cwd").arg(p.processId())).symLinkTarget();
        p.kill();
        p.waitForFinished();
        ::close(master);
        QVERIFY(QFileInfo(expected).isDir());
        // The kernel reports the real path. If the temporary directory lies behind a symbolic
        // link, the plain path would differ, so the expected one is resolved as well.
        QCOMPARE(cwd, QFileInfo(expected).canonicalFilePath());
    }

    // A FIFO as the user's configuration and as the token file: the panel still comes up (it
    // opens neither), and ends without having put a file in their place.
    void fifosAsConfigurationAndTokenFile_startUpGoesOn() {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config/orvex-control"));
        // mkfifo() makes no parent directories.
        QVERIFY(QDir().mkpath(config));
        const QStringList fifos{config + QStringLiteral("/orvex-control.ini"),
                                config + QStringLiteral("/api-tokens")};
        // Opening a FIFO for reading blocks until a writer comes. A start that opened one of these
        // would hang, and "shown" would not arrive.
        for (const QString& f : fifos)
            QVERIFY(::mkfifo(QFile::encodeName(f).constData(), 0600) == 0);
        QTcpServer tcp;
        QUdpSocket udp;
        // With no port given the system picks free ones. Both are held until their numbers are
        // read, then released before the panel starts, since it must bind them itself.
        QVERIFY(tcp.listen(QHostAddress::LocalHost) && udp.bind(QHostAddress::LocalHost));
        const QString wsPort = QString::number(tcp.serverPort());
        const QString oscPort = QString::number(udp.localPort());
        tcp.close();
        udp.close();

        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A pseudo-terminal as COM1, so the port opens without a message box.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        e.insert(QStringLiteral("ORVX_COM1"), QString::fromLocal8Bit(ptsname(master)));
        e.insert(QStringLiteral("ORVX_REPORT_SHOWN"), QStringLiteral("1"));
        e.insert(QStringLiteral("HOME"), dir.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess p;
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(dir.path());
        // Every interface, so the tokens are needed at start-up.
        p.start(QStringLiteral(PANEL_EXE),
                {QStringLiteral("--api-all-interfaces"), QStringLiteral("--api-websocket-port"),
                 wsPort, QStringLiteral("--api-osc-port"), oscPort});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // Output is collected, so the word is found even when it comes in two pieces. A time-out
        // leaves the loop without failing, because the panel has still to be ended below.
        while (!out.contains("shown")) {
            if (!p.waitForReadyRead(10000))
                break;
            out += p.readAllStandardOutput();
        }
        // SIGTERM on Unix: with exit code 0 expected below, the panel has to leave its event loop
        // in the normal way and not die of the signal.
        p.terminate();
        const bool ended = p.waitForFinished(10000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ::close(master);
        // The checks come after the process is gone and the terminal closed, so a failure leaves
        // neither behind.
        QVERIFY2(out.contains("shown"), "the panel did not come up");
        QVERIFY(ended);
        QCOMPARE(p.exitCode(), 0);
        for (const QString& f : fifos) {
            struct stat st {};
            // lstat() does not follow links, so a symbolic link put in the FIFO's place would be
            // noticed.
            QVERIFY(::lstat(QFile::encodeName(f).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }
};

// Runs the tests with a QCoreApplication, so the test program needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
