/*
 * Calls due_ once after a gap given in microseconds. On Linux a timerfd set slightly early wakes
 * woken(), which spins until the due time; otherwise a millisecond QTimer is used. Both paths end
 * in fire(), and active_ keeps a stopped gap from calling back.
 */
#include "app/SendGap.h"

#include <QSocketNotifier>
#include <algorithm>

#ifdef __linux__
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace orvex {

namespace {

#ifdef __linux__
qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}
#endif

}  // namespace

SendGap::SendGap(std::function<void()> due, QObject* parent)
    : QObject(parent), due_(std::move(due)) {
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, [this] { fire(); });
#ifdef __linux__
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // Reading resets the descriptor; left unread, it would stay readable and the notifier
            // would keep activating.
            if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
                woken();
        });
    }
#endif
}

SendGap::~SendGap() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
#ifdef __linux__
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void SendGap::start(qint64 micros) {
    stop();
    active_ = true;
#ifdef __linux__
    if (fd_ >= 0 && micros > 0) {
        dueNs_ = monotonicNs() + micros * 1000;
        // With a lead of 40 µs, a 500 µs gap is armed at 460 µs. A time already past expires at
        // once.
        armedNs_ = dueNs_ - leadNs_;
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(armedNs_ / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(armedNs_ % 1'000'000'000);
        if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr) == 0)
            return;
    }
#endif
    // Rounded up so as not to fire early: 1001 µs becomes 2 ms.
    fallback_.start(micros <= 0 ? 0 : static_cast<int>((micros + 999) / 1000));
}

void SendGap::stop() {
    active_ = false;
    fallback_.stop();
#ifdef __linux__
    if (fd_ >= 0) {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
        quint64 expirations = 0;
        [[maybe_unused]] const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    }
#endif
}

void SendGap::woken() {
#ifdef __linux__
    if (!active_)
        return;
    qint64 now = monotonicNs();
    // A wake later than the greatest lead came from a busy event loop, not from the kernel.
    const qint64 late = std::max<qint64>(0, now - armedNs_);
    // Moves the lead an eighth of the way: from 40000 ns, a wake 56000 ns late gives 42000.
    if (late <= kMaxLeadNs)
        leadNs_ += (late - leadNs_) / 8;
    // Never sooner than the gap: at most the lead is left, a few tens of microseconds.
    while (now < dueNs_)
        now = monotonicNs();
#endif
    fire();
}

void SendGap::fire() {
    if (!active_)
        return;
    // Cleared before the call, so due_ can start the next gap.
    active_ = false;
    due_();
}

}  // namespace orvex
