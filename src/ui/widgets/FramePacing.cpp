#include "widgets/FramePacing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace orvex::ui {

namespace {

FramePacing* installed = nullptr;

}  // namespace

FramePacing::FramePacing(QObject* parent) : QObject(parent) {
    clock_.start();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60.0;
    frameNs_ = static_cast<qint64>(1e9 / hz);
}

void FramePacing::install() {
    if (installed || !qApp)
        return;
    installed = new FramePacing(qApp);
    qApp->installEventFilter(installed);
}

bool FramePacing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Destroy) {
        windows_.remove(watched);
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow())
        return false;
    Window& w = windows_[watched];
    if (w.held)
        return true;  // handed back when its frame has passed
    const qint64 now = clock_.nsecsElapsed();
    if (w.lastNs < 0 || now - w.lastNs >= frameNs_) {
        w.lastNs = now;
        return false;
    }
    w.held = true;
    const int waitMs = static_cast<int>((w.lastNs + frameNs_ - now + 999'999) / 1'000'000);
    QTimer::singleShot(waitMs, Qt::PreciseTimer, this,
                       [this, widget = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                           if (!widget)
                               return;
                           windows_[widget.data()].held = false;
                           QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest),
                                                       Qt::LowEventPriority);
                       });
    return true;
}

}  // namespace orvex::ui
