/*
 * Holds back window update requests so that paints come at most once per screen frame and stay
 * clear of expected replies. The event filter lets a request pass or swallows it and sets a timer.
 * That timer runs consider(), which waits again or calls handBack(), as lineSent() also may. The
 * request posted there meets the filter again, which knows it by handedBack and lets it through.
 */
#include "widgets/FramePacing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace orvex::ui {

FramePacing::FramePacing(QObject* parent) : QObject(parent) {
    clock_.start();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60.0;
    frameNs_ = static_cast<qint64>(1e9 / hz);
}

FramePacing* FramePacing::install() {
    if (!qApp)
        return nullptr;
    if (auto* p = qApp->findChild<FramePacing*>(QString(), Qt::FindDirectChildrenOnly))
        return p;
    auto* p = new FramePacing(qApp);
    qApp->installEventFilter(p);
    return p;
}

void FramePacing::lineSent(qint64 quietNs) {
    const qint64 now = clock_.nsecsElapsed();
    replyDueNs_ = now + quietNs;
    // Gathered first, because handBack() goes through the non-const operator[] of the hash being
    // iterated.
    QList<QObject*> due;
    for (auto it = windows_.cbegin(); it != windows_.cend(); ++it) {
        if (it->held && !it->handedBack && now - it->lastNs >= frameNs_)
            due << it.key();
    }
    for (QObject* window : due)
        handBack(window);
}

// With a reply due 10 ms after sending at 60 Hz, paints may start during the first 6 ms, then
// again from about 43.3 ms.
bool FramePacing::linePermits(qint64 now) const {
    return replyDueNs_ < 0 || now + kPaintRoomNs <= replyDueNs_ ||
           now >= replyDueNs_ + kLineFollowFrames * frameNs_;
}

bool FramePacing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Destroy) {
        // Otherwise a new object at the same address would inherit this one's state.
        windows_.remove(watched);
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow())
        return false;
    Window& w = windows_[watched];
    const qint64 now = clock_.nsecsElapsed();
    if (w.handedBack) {
        w = Window{now, false, false};
        return false;
    }
    // One held request stands for all that follow it.
    if (w.held)
        return true;  // handed back when its frame has passed
    if (w.lastNs < 0 || (now - w.lastNs >= frameNs_ && linePermits(now))) {
        w.lastNs = now;
        return false;
    }
    w.held = true;
    wake(watched, std::max(w.lastNs + frameNs_, now));
    return true;
}

void FramePacing::wake(QObject* window, qint64 atNs) {
    // Rounded up to whole milliseconds, so the timer doesn't aim short of the frame's end: 16.67
    // ms becomes 17.
    const qint64 waitNs = std::max<qint64>(0, atNs - clock_.nsecsElapsed());
    QTimer::singleShot(static_cast<int>((waitNs + 999'999) / 1'000'000), Qt::PreciseTimer, this,
                       [this, widget = QPointer<QObject>(window)] {
                           if (widget)
                               consider(widget.data());
                       });
}

void FramePacing::consider(QObject* window) {
    const auto it = windows_.constFind(window);
    if (it == windows_.cend() || !it->held || it->handedBack)
        return;
    const qint64 now = clock_.nsecsElapsed();
    if (now - it->lastNs < frameNs_) {
        wake(window, it->lastNs + frameNs_);
        return;
    }
    // At 60 Hz this is 50 ms after the last paint.
    const qint64 latest = it->lastNs + kMaxHoldFrames * frameNs_;
    if (linePermits(now) || now >= latest) {
        handBack(window);
        return;
    }
    // The next frame on the line hands it back; this, if none comes.
    wake(window, std::min(latest, replyDueNs_ + kLineFollowFrames * frameNs_));
}

void FramePacing::handBack(QObject* window) {
    windows_[window].handedBack = true;
    // Low priority lets pending events of normal priority be handled first, so their changes join
    // this paint.
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

}  // namespace orvex::ui
