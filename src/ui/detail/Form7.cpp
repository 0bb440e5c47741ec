/*
 * Shows a small window with two lines of text that can hide itself after a number of timer ticks.
 * A caller works directly on the public labels, MsgCount and Timer1.
 */
#include "detail/Form7.h"

#include <QLabel>

#include "widgets/Design.h"

namespace orvex::ui {

Form7::Form7(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Message"));
    setAutoFillBackground(true);
    setColours(this, lightGrey(), Qt::black);
    setFont(systemFont(13.5));
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Label1"),
                       twRect(240, 120, 2895, 375), Qt::AlignLeft | Qt::AlignVCenter);
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Label2"),
                       twRect(240, 480, 4335, 375), Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setAutoFillBackground(false);
    Label2->setAutoFillBackground(false);
    // Enabled at design time without an interval: it runs once a caller sets one.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, &Form7::Timer1_Timer);
    placeWindow(this, 2775, 3345, 4710, 945);
}

// With MsgCount at 3 the third tick hides the window and stops the timer. At 0 or below the tick
// returns before the decrement, so the window stays open.
void Form7::Timer1_Timer() {
    if (MsgCount <= 0)
        return;
    --MsgCount;
    if (MsgCount == 0) {
        hide();
        Timer1.stop();
    }
}

}  // namespace orvex::ui
