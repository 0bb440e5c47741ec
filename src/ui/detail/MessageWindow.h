#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace orvex::ui {

// The message window: a title line and a status line; it can close itself after a countdown.
class MessageWindow : public QWidget {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget* parent = nullptr);

    void showMessage(const QString& title, const QString& text);
    // Hides the window after ticks ticks of tickMs; 0 ticks: it stays open.
    void closeAfter(int ticks, int tickMs);
    // One tick of the countdown.
    void countDown();
    int ticksLeft() const { return ticksLeft_; }
    QTimer& countdownTimer() { return countdown_; }

private:
    QLabel* titleLabel;
    QLabel* textLabel;
    QTimer countdown_;
    int ticksLeft_ = 0;
};

}  // namespace orvex::ui
