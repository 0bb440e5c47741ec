// What the status line says about the chosen camera and what the panel just did.
#include <QPushButton>
#include <QStatusBar>
#include <QTime>

#include "app/Session.h"
#include "main/AnsweringMarks.h"
#include "main/LinkBoxWindows.h"
#include "main/MainWindow.h"
#include "main/StatusNotes.h"
#include "main/TallyLamps.h"

namespace orvex::ui {

void MainWindow::markChosenCamera() {
    const bool chosen = s_.rules().cameraSelection;
    for (int n : cameraButtons.indices()) {
        QPushButton* b = cameraButtons(n);
        // This must come before setChecked, which Qt ignores on a button that is not checkable.
        b->setCheckable(chosen);
        b->setChecked(chosen && n == s_.currentCamera);
    }
    // Number 0 makes the status line hide its camera label, so a panel without camera selection
    // shows none.
    statusNotes_->showCamera(chosen ? s_.currentCamera : 0,
                             chosen ? s_.table.cameraIds[s_.currentCamera] : QString());
    // Both helpers are made by their own follow functions; until then the pointer is tested and
    // its refresh left out.
    if (tallyLamps_)
        tallyLamps_->refresh();
    if (answeringMarks_)
        answeringMarks_->refresh();
    // The condition names the chosen camera's silence.
    ShowCondition();
}

void MainWindow::followDeadCameras() {
    linkBoxWindows_ = new LinkBoxWindows(s_, this);
    QList<QAbstractButton*> buttons;
    for (int n = 1; n <= 8; ++n)
        buttons << cameraButtons(n);
    // The list counts from 0: entry 0 is camera 1's button, entry 7 camera 8's.
    answeringMarks_ = new AnsweringMarks(s_, statusBar(), buttons, this);
    connect(&s_, &Session::answeringChanged, this, &MainWindow::ShowCondition);
}

void MainWindow::noteDone(const QString& what) {
    // While a block runs, StatusNotes keeps this text back, but the time in it stays that of the
    // call.
    statusNotes_->showDone(what, QTime::currentTime());
}

}  // namespace orvex::ui
