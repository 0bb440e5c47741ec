#pragma once

// The quiet gap before the next frame, timed to the microsecond: it runs from a moment already
// past (the arrival of the reply that ended the exchange), so what the panel did since then
// counts into it instead of adding to it. A millisecond timer would round the rest up to a
// whole millisecond and add most of one to every exchange.
//
// The kernel's timer wakes the event loop some tens of microseconds after it expires. It is
// armed that much early (how late the last wakes were, at most kMaxLeadNs) and the rest is
// waited out on the clock, so the frame goes within microseconds of the gap's end, never
// before it.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvex {

class SendGap : public QObject {
public:
    explicit SendGap(std::function<void()> due, QObject* parent = nullptr);
    ~SendGap() override;

    // Calls due once, micros microseconds from now (at the next turn of the event loop when
    // micros <= 0); a gap already running is started again.
    void start(qint64 micros);
    void stop();
    bool isActive() const { return active_; }

    static constexpr qint64 kMaxLeadNs = 100'000;

private:
    void woken();
    void fire();

    std::function<void()> due_;
    bool active_ = false;
    int fd_ = -1;  // a timer descriptor of the kernel where there is one, else the QTimer
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
    qint64 dueNs_ = 0;    // on the monotonic clock
    qint64 armedNs_ = 0;  // when the kernel's timer expires
    qint64 leadNs_ = 0;   // how late its wakes come, averaged
};

}  // namespace orvex
