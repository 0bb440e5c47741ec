#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace orvex::ui {

// The message window: a title line and a status line; it can close itself after a countdown.
class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);

    // Ticks of Timer1 left before the window hides itself; 0 = stays open.
    int MsgCount = 0;
    void Timer1_Timer();

    QLabel* Label1;
    QLabel* Label2;
    QTimer Timer1;
};

}  // namespace orvex::ui
