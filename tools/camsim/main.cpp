// orvex-camsim: the camera end of the control line on a pseudo-terminal or a serial device.
// All protocol logic lives in CamSim; this file only moves bytes and time.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "CamSim.h"
#include "Options.h"
#include "StateFile.h"
#include "app/Version.h"

using namespace orvex::camsim;

namespace {

// When the line reports a hang-up or an error, look again this much later instead of
// spinning on a descriptor that stays readable.
constexpr Micros kLineRetry{200'000};
// Upper bound of one wait, so a stop request is never missed for long.
constexpr Micros kMaxWait{1'000'000};
// A timed wait ends some tens of microseconds late (the kernel's wake); the last stretch before
// a byte leaves is waited out on the clock, so each reply goes when its last bit would be out.
constexpr Micros kOutputLead{80};

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) {
    g_stop = 1;
}

void err(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

speed_t speedFor(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

bool makeRaw(int fd, int baud, QString* why) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t s = speedFor(baud);
    if (s != B0) {
        ::cfsetispeed(&t, s);
        ::cfsetospeed(&t, s);
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

struct Line {
    int fd = -1;      // what the simulator reads and writes
    int keepFd = -1;  // our own hold on the pty slave
    QString slavePath;
};

bool openPty(Line* line, int baud, QString* why) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        *why = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!makeRaw(slave, baud, why) || !makeRaw(master, baud, why)) {
        ::close(master);
        ::close(slave);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    line->fd = master;
    // Holding the slave open keeps the master from hanging up whenever the panel closes its
    // end, so the panel can come and go as it would on a real cable.
    line->keepFd = slave;
    line->slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool openPort(Line* line, const QString& path, int baud, QString* why) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (speedFor(baud) == B0) {
        *why = QStringLiteral("%1: the device does not take %2 baud").arg(path).arg(baud);
        ::close(fd);
        return false;
    }
    if (!makeRaw(fd, baud, why)) {
        *why = path + QStringLiteral(": ") + *why;
        ::close(fd);
        return false;
    }
    line->fd = fd;
    return true;
}

bool makeLink(const QString& link, const QString& target, QString* why) {
    const QByteArray l = QFile::encodeName(link);
    struct stat st {};
    if (::lstat(l.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *why = QStringLiteral("%1 exists and is not a symlink").arg(link);
            return false;
        }
        ::unlink(l.constData());
    }
    if (::symlink(QFile::encodeName(target).constData(), l.constData()) != 0) {
        *why = QStringLiteral("%1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Removes the link only while it still points at our slave: another run may have taken it.
void removeLink(const QString& link, const QString& target) {
    const QByteArray l = QFile::encodeName(link);
    char buf[512] = {};
    const ssize_t n = ::readlink(l.constData(), buf, sizeof buf - 1);
    if (n > 0 && QByteArray(buf, static_cast<int>(n)) == QFile::encodeName(target))
        ::unlink(l.constData());
}

// The tally output's socket: UDP datagrams, or one TCP connection made again whenever it drops.
// Nothing here ever waits on the network: a packet that cannot go now is dropped, as a mixer
// drops the state it will send again anyway.
struct TallyLink {
    int fd = -1;
    bool tcp = false;
    bool connected = false;
    sockaddr_storage to{};
    socklen_t toLength = 0;
    QString last;  // the last problem reported, so it is told once

    bool resolve(const QString& host, quint16 port, QString* why) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = tcp ? SOCK_STREAM : SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int r = ::getaddrinfo(host.toLocal8Bit().constData(),
                                    QByteArray::number(port).constData(), &hints, &found);
        if (r != 0 || !found) {
            *why = QStringLiteral("--tally-to %1: %2").arg(host, QString::fromLocal8Bit(gai_strerror(r)));
            return false;
        }
        std::memcpy(&to, found->ai_addr, found->ai_addrlen);
        toLength = found->ai_addrlen;
        ::freeaddrinfo(found);
        return true;
    }

    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        connected = false;
    }

    // The problem, once; empty when all went out.
    QString send(const QList<QByteArray>& packets) {
        if (fd < 0) {
            fd = ::socket(to.ss_family, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return report(QString::fromLocal8Bit(std::strerror(errno)));
            if (tcp && ::connect(fd, reinterpret_cast<sockaddr*>(&to), toLength) != 0 &&
                errno != EINPROGRESS) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                close();
                return report(why);
            }
        }
        if (tcp && !connected) {
            pollfd p{fd, POLLOUT, 0};
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::poll(&p, 1, 0) <= 0)
                return QString();  // still connecting: this state is dropped
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                close();
                return report(QString::fromLocal8Bit(std::strerror(soError)));
            }
            connected = true;
        }
        for (const QByteArray& b : packets) {
            const ssize_t n = tcp ? ::send(fd, b.constData(), static_cast<size_t>(b.size()), MSG_NOSIGNAL)
                                  : ::sendto(fd, b.constData(), static_cast<size_t>(b.size()), 0,
                                             reinterpret_cast<sockaddr*>(&to), toLength);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                if (tcp)
                    close();
                return report(why);
            }
        }
        last.clear();
        return QString();
    }

    QString report(const QString& why) {
        if (why == last)
            return QString();
        last = why;
        return why;
    }
};

QString stamp(Micros t) {
    return QStringLiteral("%1").arg(static_cast<double>(t.count()) / 1e6, 10, 'f', 3);
}

QString summary(const CamSim& sim) {
    QStringList parts;
    for (int v = 0; v < static_cast<int>(Violation::Count_); ++v) {
        if (const qint64 n = sim.count(static_cast<Violation>(v)))
            parts << QStringLiteral("%1 %2").arg(QLatin1String(violationName(Violation(v)))).arg(n);
    }
    return QStringLiteral("orvex-camsim: %1 frames, %2 violations%3, %4 writeback mismatches")
        .arg(sim.count(Counter::Frames))
        .arg(sim.violationTotal())
        .arg(parts.isEmpty()
                 ? QString()
                 : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')'))
        .arg(sim.count(Counter::Mismatches));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<Options> parsed = parseOptions(args, &error);
    if (!parsed) {
        err(QStringLiteral("orvex-camsim: %1 (see --help)").arg(error));
        return 2;
    }
    const Options& opt = *parsed;
    if (opt.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("orvex-camsim %s\n", orvex::kVersion);
        return 0;
    }

    CamSim sim(opt.sim);
    if (!opt.state.isEmpty() && !loadStateFile(opt.state, sim, &error)) {
        err(QStringLiteral("orvex-camsim: %1").arg(error));
        return 2;
    }

    Line line;
    if (opt.pty ? !openPty(&line, opt.sim.baud, &error)
                : !openPort(&line, opt.port, opt.sim.baud, &error)) {
        err(QStringLiteral("orvex-camsim: %1").arg(error));
        return 2;
    }
    if (!opt.link.isEmpty() && !makeLink(opt.link, line.slavePath, &error)) {
        err(QStringLiteral("orvex-camsim: %1").arg(error));
        return 2;
    }
    auto saveState = [&]() {
        QString why;
        if (!opt.state.isEmpty() && !saveStateFile(opt.state, sim, &why))
            err(QStringLiteral("orvex-camsim: %1").arg(why));
    };
    saveState();
    sim.takeDirty();

    // Stop signals stay blocked except inside ppoll, so one can never slip in between the
    // check of g_stop and the wait.
    sigset_t stopSignals;
    sigset_t waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (opt.pty) {
        std::printf("PTY %s\n", line.slavePath.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    if (opt.log) {
        err(QStringLiteral("orvex-camsim: %1 cameras, %2 baud%3, seed %4")
                .arg(sim.cameraCount())
                .arg(opt.sim.baud)
                .arg(opt.sim.pacing ? QString() : QStringLiteral(" (not paced)"))
                .arg(opt.sim.seed));
    }

    std::optional<TallySource> tally;
    TallyLink tallyLink;
    std::chrono::milliseconds tallyNext{0};
    if (!opt.tallyHost.isEmpty()) {
        tally.emplace(opt.tallyWire, opt.tallyScript, opt.tallyRefresh);
        tallyLink.tcp = opt.tallyWire == TallyWire::Umd5Tcp;
        if (!tallyLink.resolve(opt.tallyHost, opt.tallyPort, &error)) {
            err(QStringLiteral("orvex-camsim: %1").arg(error));
            return 2;
        }
    }

    // A camera's UART sends each byte the moment the one before it is out: the wait for it
    // must not take the kernel's default timer slack (50 us on Linux), which would add to the
    // time of every reply.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const auto origin = std::chrono::steady_clock::now();
    auto clock = [origin]() {
        return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - origin);
    };
    Micros lineDownUntil{-1};
    bool lineReported = false;

    auto step = [&](Micros now) {
        sim.advance(now);
        for (const Event& e : sim.takeEvents()) {
            if (e.kind != Event::Kind::Frame || opt.log)
                err(stamp(e.at) + QLatin1Char(' ') + e.text);
        }
        // The state is on disk before the reply that confirms it leaves.
        if (sim.takeDirty())
            saveState();
        for (const Sent& s : sim.takeOutput()) {
            const ssize_t n =
                ::write(line.fd, s.bytes.constData(), static_cast<size_t>(s.bytes.size()));
            if (n != s.bytes.size() && opt.log) {
                err(stamp(now) +
                    QStringLiteral(" line full or gone, %1 bytes lost").arg(s.bytes.size()));
            }
        }
    };

    auto playTally = [&](Micros now) {
        if (!tally)
            return;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now);
        if (since < tallyNext)
            return;
        const QString problem = tallyLink.send(tally->packets(since));
        if (!problem.isEmpty())
            err(stamp(now) + QStringLiteral(" tally to %1:%2: %3")
                                 .arg(opt.tallyHost)
                                 .arg(opt.tallyPort)
                                 .arg(problem));
        if (opt.log) {
            const Cut& cut = tally->cutAt(since);
            err(stamp(now) + QStringLiteral(" tally: programme %1, preview %2")
                                 .arg(cut.programme)
                                 .arg(cut.preview));
        }
        tallyNext = tally->nextSend(since);
    };

    while (!g_stop) {
        Micros now = clock();
        step(now);
        playTally(now);

        const bool lineDown = now < lineDownUntil;
        Micros wait = kMaxWait;
        if (tally)
            wait = std::clamp(std::chrono::duration_cast<Micros>(tallyNext) - now, Micros(0), wait);
        if (const auto next = sim.nextEventTime())
            wait = std::clamp(*next - now, Micros(0), wait);  // the tally's wait stands too
        if (const auto out = sim.nextOutputTime())
            wait = std::min(wait, std::max(Micros(0), *out - now - kOutputLead));
        if (lineDown)
            wait = std::min(wait, lineDownUntil - now);
        // While the line is down the descriptor stays out of the wait: poll reports a hang-up
        // whatever events are asked for, and would return at once.
        pollfd pfd{lineDown ? -1 : line.fd, POLLIN, 0};
        const timespec ts{static_cast<time_t>(wait.count() / 1'000'000),
                          static_cast<long>(wait.count() % 1'000'000) * 1000};
        const int r = ::ppoll(&pfd, 1, &ts, &waitMask);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            err(QStringLiteral("orvex-camsim: poll: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        if (lineDown && clock() >= lineDownUntil && !opt.port.isEmpty()) {
            // A serial adapter that was pulled out may be back under the same name.
            Line fresh;
            QString why;
            if (openPort(&fresh, opt.port, opt.sim.baud, &why)) {
                ::close(line.fd);
                line.fd = fresh.fd;
                if (opt.log)
                    err(stamp(clock()) + QStringLiteral(" line open again"));
            } else {
                lineDownUntil = clock() + kLineRetry;
            }
            continue;
        }
        if (r == 0 || lineDown)
            continue;
        if (pfd.revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::read(line.fd, buf, sizeof buf);
            if (n > 0) {
                lineReported = false;
                sim.receive(QByteArray(buf, static_cast<int>(n)), clock());
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        // Hang-up, error or end of file: the far end went away. Not a reason to stop; look
        // again a little later.
        if (!lineReported && opt.log)
            err(stamp(now) + QStringLiteral(" line hung up, waiting"));
        lineReported = true;
        lineDownUntil = clock() + kLineRetry;
    }

    step(clock());
    saveState();
    if (!opt.link.isEmpty())
        removeLink(opt.link, line.slavePath);
    tallyLink.close();
    ::close(line.fd);
    if (line.keepFd >= 0)
        ::close(line.keepFd);
    err(summary(sim));
    return opt.strict && sim.violationTotal() > 0 ? 1 : 0;
}
