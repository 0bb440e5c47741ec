#include "detail/MessageWindow.h"

#include <QLabel>

#include "widgets/Design.h"

namespace orvex::ui {

// A tool window of the main window's: the window manager keeps it above its owner, so it
// does not sink under the main window when a box over both closes.
MessageWindow::MessageWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Message"));
    setAutoFillBackground(true);
    setColours(this, lightGrey(), Qt::black);
    setFont(systemFont(13.5));
    titleLabel = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Label1"),
                           twRect(240, 120, 2895, 375), Qt::AlignLeft | Qt::AlignVCenter);
    textLabel = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Label2"),
                          twRect(240, 480, 4335, 375), Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setAutoFillBackground(false);
    textLabel->setAutoFillBackground(false);
    // Enabled at design time without an interval: it runs once a caller sets one.
    countdown_.setObjectName(QStringLiteral("Timer1"));
    connect(&countdown_, &QTimer::timeout, this, &MessageWindow::countDown);
    placeWindow(this, 2775, 3345, 4710, 945);
}

void MessageWindow::showMessage(const QString& title, const QString& text) {
    titleLabel->setText(title);
    textLabel->setText(text);
}

void MessageWindow::closeAfter(int ticks, int tickMs) {
    countdown_.start(tickMs);
    ticksLeft_ = ticks;
}

void MessageWindow::countDown() {
    if (ticksLeft_ <= 0)
        return;
    --ticksLeft_;
    if (ticksLeft_ == 0) {
        hide();
        countdown_.stop();
    }
}

}  // namespace orvex::ui
