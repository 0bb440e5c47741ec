// Tally in the main window: the lamps, and the on-air guard's ways to the operator (the Shift
// key that overrides a held action, the status line that says it was held).
#include <QGuiApplication>
#include <QPushButton>

#include "app/Session.h"
#include "main/MainWindow.h"
#include "main/TallyLamps.h"

namespace orvex::ui {

void MainWindow::followTally() {
    QList<QAbstractButton*> buttons;
    for (int n = 1; n <= 8; ++n)
        buttons << cameraButtons(n);
    tallyLamps_ = new TallyLamps(s_, statusBar(), buttons, this);
    s_.onAir.setOverrideKey(
        [] { return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); });
    connect(&s_.onAir, &OnAirGuard::held, this, &MainWindow::noteDone);
}

}  // namespace orvex::ui
