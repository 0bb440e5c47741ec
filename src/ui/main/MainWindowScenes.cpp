// Scene memory: four stored scenes per camera beside the working set the window edits. A scene
// taken into the working set is announced, so listeners of the parameter service follow it.
#include "app/ParameterHistory.h"
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"
#include "widgets/Design.h"

namespace orvex::ui {

void MainWindow::recallScene(int scene) {
    if (!sending())
        return;  // pressed by a refresh
    const HistoryStep step(history_, tr("Scene %1").arg(scene));
    s_.table.SceneNo[s_.CurCam] = static_cast<qint16>(scene);
    s_.table.CopyScene(s_.CurCam, 0, scene);
    RefreshMain();
    SetEditMark(0);
    SendMainSettings(s_.link, s_.table, s_.CurCam);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::clearScene() {
    const HistoryStep step(history_, tr("Clear"));
    const int scene = s_.table.SceneNo[s_.CurCam];
    if (IsSceneSlot(scene))
        s_.table.CopyScene(s_.CurCam, 0, scene);
    RefreshMain();
    SendMainSettings(s_.link, s_.table, s_.CurCam);
    SetEditMark(0);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::openStoreDialog() {
    const int scene = s_.table.SceneNo[s_.CurCam];
    s_.table.StoreSceneNo = static_cast<qint16>(IsSceneSlot(scene) ? scene : 1);
    storeDialog_->showScene(s_.table.StoreSceneNo);
    bringToFront(storeDialog_);
}

void MainWindow::presetScene() {
    const HistoryStep step(history_, tr("Preset"));
    s_.table.PresetWorkingSet(s_.CurCam);
    RefreshMain();
    SendMainSettings(s_.link, s_.table, s_.CurCam);
    SetEditMark(1);
    s_.parameters.announceAll(Origin::Refresh);
}

}  // namespace orvex::ui
