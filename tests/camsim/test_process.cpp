#include <QtTest>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "TestCamSim.h"
#include "support/CamSimState.h"

using orvex::test::CamSimState;

namespace {

// Waits are only there to fail a hung run; a working one never comes near them.
constexpr int kWaitMs = 5000;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The simulator as its own process, on a pseudo-terminal it makes itself.
class Simulator {
public:
    ~Simulator() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(kWaitMs);
        }
    }

    // Starts it and reads the slave path from its first line of output.
    bool start(const QStringList& args) {
        proc_.setProgram(QStringLiteral(CAMSIM_EXE));
        proc_.setArguments(args);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
        if (!proc_.waitForStarted(kWaitMs))
            return false;
        while (!proc_.canReadLine()) {
            if (!proc_.waitForReadyRead(kWaitMs))
                return false;
        }
        const QByteArray line = proc_.readLine().trimmed();
        if (!line.startsWith("PTY "))
            return false;
        ptyPath_ = QString::fromLocal8Bit(line.mid(4));
        return true;
    }

    // SIGTERM, as an operator's Ctrl-C or a test harness would; returns the exit status.
    int stop() {
        proc_.terminate();
        if (!proc_.waitForFinished(kWaitMs) || proc_.exitStatus() != QProcess::NormalExit)
            return -1;
        return proc_.exitCode();
    }

    bool running() const { return proc_.state() == QProcess::Running; }
    QString ptyPath() const { return ptyPath_; }

private:
    QProcess proc_;
    QString ptyPath_;
};

// The panel's end of the line, raw, as the panel's port layer opens it.
class PanelEnd {
public:
    explicit PanelEnd(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0)
            return;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~PanelEnd() { close(); }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool isOpen() const { return fd_ >= 0; }

    void send(const QByteArray& bytes) {
        QCOMPARE(::write(fd_, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    // Sends and collects the reply until `expected` bytes are in or the wait runs out.
    QByteArray exchange(const QByteArray& bytes, int expected) {
        send(bytes);
        QByteArray got;
        QDeadlineTimer deadline(kWaitMs);
        while (got.size() < expected && !deadline.hasExpired()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
        return got;
    }

private:
    int fd_;
};

}  // namespace

void TestCamSim::process_servesThePtyAndKeepsState() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("camera.state"));
    const QString link = dir.filePath(QStringLiteral("camera"));
    {
        // A camera that remembers a red gain of 42 from an earlier run.
        QFile f(state);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("cam 0 30/18 2A 00\n");
    }

    Simulator sim;
    QVERIFY(sim.start({"--pty", "--link", link, "--state", state}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.ptyPath());

    PanelEnd panel(link);
    QVERIFY(panel.isOpen());
    QCOMPARE(panel.exchange(hex("02 02 33 18 B2 FF"), 9), hex("06 02 04 32 18 2A 00 87 FF"));
    panel.send(hex("06"));
    QCOMPARE(panel.exchange(hex("02 04 30 2B 14 00 8C FF"), 1), hex("06"));
    QCOMPARE(panel.exchange(hex("02 05 48 00 41 42 00 2F FF"), 1), hex("06"));
    QCOMPARE(panel.exchange(hex("02 01 61 9D FF"), 1), hex("06"));
    panel.close();

    QCOMPARE(sim.stop(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());

    const CamSimState s = CamSimState::read(state);
    QVERIFY2(s.ok(), qPrintable(s.error));
    const CamSimState::Camera cam = s.cameras.value(0);
    QCOMPARE(cam.word(0x18), 0x2A00);      // loaded
    QCOMPARE(cam.word(0x2B), 0x1400);      // written
    QCOMPARE(cam.bits(0x20, 0x04), 0x19);  // power-on, no line for it in the file
    QCOMPARE(cam.title, QByteArray("AB"));
    QCOMPARE(s.count(QStringLiteral("frames")), 4);
    QCOMPARE(s.count(QStringLiteral("stores")), 1);
    QCOMPARE(s.count(QStringLiteral("panel-acks")), 1);
    QCOMPARE(s.count(QStringLiteral("mismatches")), 0);
    QVERIFY2(s.violationTotal() == 0, qPrintable(s.violationSummary()));
}

void TestCamSim::process_strictFailsAfterViolationAndOutlivesThePanel() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("camera.state"));
    const QString link = dir.filePath(QStringLiteral("camera"));

    Simulator sim;
    QVERIFY(sim.start({"--pty", "--link", link, "--state", state, "--strict", "--no-pacing"}));
    {
        PanelEnd panel(link);
        QVERIFY(panel.isOpen());
        QCOMPARE(panel.exchange(hex("02 04 30 18 05 00 AE FE"), 1), hex("15"));
    }
    // The panel closed its end, as it does when its port is set up again: not a reason to stop.
    PanelEnd again(link);
    QVERIFY(again.isOpen());
    QCOMPARE(again.exchange(hex("02 04 30 18 05 00 AE FF"), 1), hex("06"));
    again.close();
    QVERIFY(sim.running());

    QCOMPARE(sim.stop(), 1);
    const CamSimState s = CamSimState::read(state);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.violation(QStringLiteral("checksum")), 1);
    QCOMPARE(s.violationTotal(), 1);
    QCOMPARE(s.cameras.value(0).word(0x18), 0x0500);
}

QTEST_GUILESS_MAIN(TestCamSim)
