#include "widgets/SpinButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "widgets/Design.h"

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

// The focus mark over the arrows, which cover the whole pair; the mouse goes through it.
class FocusEdge : public QWidget {
public:
    explicit FocusEdge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusEdge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawFocusMark(p, rect());
    }
};

}  // namespace

SpinButton::SpinButton(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    const bool vertical = orientation == Qt::Vertical;
    up_ = arrow(this, vertical ? Qt::UpArrow : Qt::RightArrow, "up");
    down_ = arrow(this, vertical ? Qt::DownArrow : Qt::LeftArrow, "down");
    connect(up_, &QToolButton::clicked, this, &SpinButton::SpinUp);
    connect(down_, &QToolButton::clicked, this, &SpinButton::SpinDown);
    edge_ = new FocusEdge(this);
    // The arrows themselves never hold the focus; the pair does, as one control.
    setFocusPolicy(Qt::StrongFocus);
}

void SpinButton::resizeEvent(QResizeEvent*) {
    placeArrows();
}

void SpinButton::placeArrows() {
    const QRect r = rect();
    edge_->setGeometry(r);
    if (orientation_ == Qt::Vertical) {
        const int h = r.height() / 2;
        up_->setGeometry(r.x(), r.y(), r.width(), h);
        down_->setGeometry(r.x(), r.y() + h, r.width(), r.height() - h);
    } else {
        const int w = r.width() / 2;
        down_->setGeometry(r.x(), r.y(), w, r.height());
        up_->setGeometry(r.x() + w, r.y(), r.width() - w, r.height());
    }
}

void SpinButton::keyPressEvent(QKeyEvent* event) {
    // Up goes the way the up arrow points: Up on a vertical pair, Right on a horizontal one.
    const bool vertical = orientation_ == Qt::Vertical;
    const int upKey = vertical ? Qt::Key_Up : Qt::Key_Right;
    const int downKey = vertical ? Qt::Key_Down : Qt::Key_Left;
    const int key = event->key();
    if (key == upKey || key == Qt::Key_PageUp) {
        emit SpinUp();
    } else if (key == downKey || key == Qt::Key_PageDown) {
        emit SpinDown();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void SpinButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    edge_->raise();
    edge_->show();
}

void SpinButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    edge_->hide();
}

}  // namespace orvex::ui
