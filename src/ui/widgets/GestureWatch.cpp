#include "widgets/GestureWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/ParameterHistory.h"

namespace orvex::ui {

GestureWatch::GestureWatch(ParameterHistory& history, QObject* parent)
    : QObject(parent), history_(history) {
    QCoreApplication::instance()->installEventFilter(this);
}

GestureWatch::~GestureWatch() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

// The release is seen before the widget takes it, and a button may still act on its release
// (a spin arrow's last step): the gesture ends once the event is handled.
void GestureWatch::endLater() {
    const quint64 serial = ++serial_;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == serial_ && buttons_ == 0)
            history_.endGesture();
    });
}

bool GestureWatch::eventFilter(QObject*, QEvent* event) {
    // A press travels up the widget chain; only its first sight begins a gesture.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (buttons_ == 0) {
                buttons_ = static_cast<int>(static_cast<QMouseEvent*>(event)->buttons());
                ++serial_;
                history_.beginGesture();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (buttons_ != 0 && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
                buttons_ = 0;
                endLater();
            }
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && buttons_ == 0) {
                ++serial_;
                history_.beginGesture();
            }
            break;
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && buttons_ == 0)
                endLater();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace orvex::ui
