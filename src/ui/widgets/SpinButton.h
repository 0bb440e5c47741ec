#pragma once

#include <QWidget>

class QToolButton;

namespace orvex::ui {

// Two arrows and no value of its own. SpinUp and SpinDown come from the user only
// (clicks, repeated while an arrow is held; with the keyboard focus the arrow keys in the
// direction the arrows point, and Page Up / Page Down); code never raises them.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    // Up is the top arrow (vertical) or the right arrow (horizontal).
    QToolButton* upArrow() const { return up_; }
    QToolButton* downArrow() const { return down_; }

signals:
    void SpinUp();
    void SpinDown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeArrows();

    Qt::Orientation orientation_;
    QToolButton* up_;
    QToolButton* down_;
    QWidget* edge_;
};

}  // namespace orvex::ui
