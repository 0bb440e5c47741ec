// Scene memory: four stored scenes per camera beside the working set the window edits.
#include "app/PanelActions.h"
#include "app/Session.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"

namespace orvex::ui {

void MainWindow::recallScene(int scene) {
    if (!sending())
        return;  // pressed by a refresh
    RecallScene(s_, scene);
    RefreshMain();
    SetEditMark(0);
}

void MainWindow::clearScene() {
    ClearScene(s_);
    RefreshMain();
    SetEditMark(0);
}

void MainWindow::openStoreDialog() {
    const int scene = s_.table.SceneNo[s_.CurCam];
    s_.table.StoreSceneNo = static_cast<qint16>(IsSceneSlot(scene) ? scene : 1);
    storeDialog_->showScene(s_.table.StoreSceneNo);
    storeDialog_->show();
    storeDialog_->raise();
    storeDialog_->activateWindow();
}

void MainWindow::presetScene() {
    PresetScene(s_);
    RefreshMain();
    SetEditMark(1);
}

}  // namespace orvex::ui
