#include "program/SignalExit.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvex {

#ifndef Q_OS_WIN
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The one thing a signal handler may touch: the write end of the self-pipe of the installed
// SignalExit. The handler only writes a byte; everything else happens in the event loop.
volatile sig_atomic_t gWriteFd = -1;

extern "C" void onExitSignal(int) {
    const int saved = errno;
    const int fd = gWriteFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace
#endif

SignalExit::SignalExit(std::function<void()> orderly, QObject* parent)
    : QObject(parent), orderly_(std::move(orderly)) {
#ifndef Q_OS_WIN
    if (gWriteFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0)
        return;
    for (int fd : fds_) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    gWriteFd = fds_[1];
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onSignal(); });
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
#endif
}

SignalExit::~SignalExit() {
#ifndef Q_OS_WIN
    if (fds_[0] < 0)
        return;
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    gWriteFd = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
#endif
}

void SignalExit::onSignal() {
#ifndef Q_OS_WIN
    char buffer[16];
    while (::read(fds_[0], buffer, sizeof buffer) > 0) {
    }
#endif
    if (requested_)
        return;
    requested_ = true;
    if (orderly_)
        orderly_();
    // exit() ends the loops running now; a signal met inside a nested loop (a message box
    // during start-up) must also end the main loop that starts after it: hence the second,
    // queued exit.
    QCoreApplication::exit(0);
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

}  // namespace orvex
