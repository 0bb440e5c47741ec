// Whether the camera really holds what the panel shows, and taking a move back: the Edit menu
// with the undo history, Compare with camera, and the count of unconfirmed fields.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/CameraComparison.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "detail/CompareWindow.h"
#include "detail/LensWindow.h"
#include "detail/ProcessWindow.h"
#include "main/MainWindow.h"
#include "main/StatusNotes.h"
#include "widgets/ConfirmationMarks.h"
#include "widgets/GestureWatch.h"

namespace orvex::ui {

void MainWindow::buildSafety() {
    history_ = new ParameterHistory(s_, this);
    comparison_ = new CameraComparison(s_, history_, this);
    new GestureWatch(*history_, this);

    // Edit sits after File, as everywhere; the designed menus keep their order.
    QMenuBar* bar = menuBar();
    editMenu = new QMenu(QStringLiteral("&Edit  "), bar);
    editMenu->setObjectName(QStringLiteral("editMenu"));
    bar->insertMenu(cameraMenu->menuAction(), editMenu);
    undoItem = history_->group().createUndoAction(editMenu, tr("&Undo"));
    redoItem = history_->group().createRedoAction(editMenu, tr("&Redo"));
    undoItem->setObjectName(QStringLiteral("undoItem"));
    redoItem->setObjectName(QStringLiteral("redoItem"));
    undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The detail windows are adjusted too: the keys work in all of them.
    undoItem->setShortcutContext(Qt::ApplicationShortcut);
    redoItem->setShortcutContext(Qt::ApplicationShortcut);
    editMenu->addAction(undoItem);
    editMenu->addAction(redoItem);

    compareItem = new QAction(tr("C&ompare with camera..."), cameraMenu);
    compareItem->setObjectName(QStringLiteral("compareItem"));
    cameraMenu->insertAction(writeItem, compareItem);
    connect(compareItem, &QAction::triggered, this, &MainWindow::compareWithCamera);

    connect(history_, &ParameterHistory::restoredInBulk, this, [this] { showTable(); });
    // The count follows at the pace the marks do: a drag's values come and go in milliseconds.
    auto* countLater = new QTimer(this);
    countLater->setSingleShot(true);
    countLater->setInterval(ConfirmationMarks::kPendingShownAfterMs);
    connect(countLater, &QTimer::timeout, this, &MainWindow::showUnconfirmed);
    connect(&s_.confirmed, &ConfirmedState::stateChanged, this,
            [this, countLater](EntryRef, int camera, const FieldState& state) {
                if (camera != s_.parameters.currentCamera())
                    return;
                if (state.state == Confirmation::Failed)
                    showUnconfirmed();
                else if (!countLater->isActive())
                    countLater->start();
            });
}

void MainWindow::showUnconfirmed() {
    const int cam = s_.parameters.currentCamera();
    statusNotes_->showUnconfirmed(s_.confirmed.unconfirmed(cam), s_.confirmed.failed(cam));
}

void MainWindow::cameraChosen() {
    history_->followCamera();
    showUnconfirmed();
    s_.cameraSelected();
}

void MainWindow::compareWithCamera() {
    if (!compareWindow_) {
        compareWindow_ = new CompareWindow(*comparison_, this);
        connect(compareWindow_, &CompareWindow::cameraValuesTaken, this, [this] { showTable(); });
    }
    if (comparison_->start() || comparison_->running())
        compareWindow_->showReading();
    else
        compareWindow_->showResult();
    compareWindow_->show();
    compareWindow_->raise();
    compareWindow_->activateWindow();
}

// The table as it is now in every window, the working set left as it is (unlike RefreshAll).
void MainWindow::showTable() {
    {
        const FillGuard::Scope filling = fill_.fill();
        const int scene = s_.table.chosenScenes[s_.currentCamera];
        if (IsSceneSlot(scene))
            sceneGroup.select(scene);
        RefreshMain();
        if (lensWindow_) {
            lensWindow_->RefreshSub1();
            processWindow_->RefreshSub2();
        }
        ApplyCamMode(w(Scene::CamMode));
    }
    ShowCamIds();
}

}  // namespace orvex::ui
