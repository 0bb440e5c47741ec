#include "widgets/SpinButton.h"

#include <QToolButton>

namespace orvex::ui {

namespace {

// Auto-repeat: the first repeat after 400 ms, then every 80 ms while held.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 80;

QToolButton* arrow(QWidget* parent, Qt::ArrowType type, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(type);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(kRepeatDelayMs);
    b->setAutoRepeatInterval(kRepeatIntervalMs);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

SpinButton::SpinButton(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    const bool vertical = orientation == Qt::Vertical;
    up_ = arrow(this, vertical ? Qt::UpArrow : Qt::RightArrow, "up");
    down_ = arrow(this, vertical ? Qt::DownArrow : Qt::LeftArrow, "down");
    connect(up_, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(down_, &QToolButton::clicked, this, &SpinButton::SpinDown);
}

void SpinButton::resizeEvent(QResizeEvent*) {
    if (orientation_ == Qt::Vertical) {
        const int h = height() / 2;
        up_->setGeometry(0, 0, width(), h);
        down_->setGeometry(0, h, width(), height() - h);
    } else {
        const int w = width() / 2;
        down_->setGeometry(0, 0, w, height());
        up_->setGeometry(w, 0, width() - w, height());
    }
}

}  // namespace orvex::ui
