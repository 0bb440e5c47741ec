#pragma once

#include <QWidget>

class QToolButton;

namespace orvex::ui {

// Two arrows and no value of its own. SpinUp and SpinDown come from the user only
// (clicks, repeated while an arrow is held); code never raises them.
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

private:
    Qt::Orientation orientation_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace orvex::ui
