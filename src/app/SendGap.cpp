#include "app/SendGap.h"

#include <QSocketNotifier>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace orvex {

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
            if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
                fire();
        });
    }
#endif
}

SendGap::~SendGap() {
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
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(micros / 1'000'000);
        when.it_value.tv_nsec = static_cast<long>(micros % 1'000'000 * 1000);
        if (::timerfd_settime(fd_, 0, &when, nullptr) == 0)
            return;
    }
#endif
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

void SendGap::fire() {
    if (!active_)
        return;
    active_ = false;
    due_();
}

}  // namespace orvex
