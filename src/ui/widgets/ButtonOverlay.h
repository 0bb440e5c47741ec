#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace orvex::ui {

// A small mark drawn over a button, never in its way: mouse events go through to the button,
// and the mark takes its place again whenever the button is resized. Hidden until shown.
class ButtonOverlay : public QWidget {
public:
    explicit ButtonOverlay(QAbstractButton* button) : QWidget(button), button_(button) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        hide();
    }

protected:
    // Where the mark goes inside the button's rectangle.
    virtual QRect placeIn(const QRect& button) const = 0;
    // Call once from the subclass's constructor (placeIn is not reachable from this one).
    void place() { setGeometry(placeIn(button_->rect())); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    QAbstractButton* button_;
};

}  // namespace orvex::ui
