// Scene memory: four stored scenes per camera beside the working set the window edits. A scene
// taken into the working set is announced, so listeners of the parameter service follow it.
#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"
#include "widgets/Design.h"

namespace orvex::ui {

void MainWindow::recallScene(int scene) {
    if (!sending())
        return;  // pressed by a refresh
    const HistoryStep step(history_, tr("Scene %1").arg(scene));
    if (RecallScene(s_, scene, Origin::Operator)) {
        // Held on air: the button goes back to the scene in use.
        const FillGuard::Scope filling = fill_.fill();
        if (IsSceneSlot(s_.table.SceneNo[s_.CurCam]))
            sceneGroup.select(s_.table.SceneNo[s_.CurCam]);
        return;
    }
    RefreshMain();
    SetEditMark(0);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::clearScene() {
    const HistoryStep step(history_, tr("Clear"));
    if (ClearScene(s_, Origin::Operator))
        return;
    RefreshMain();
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
    if (PresetScene(s_, Origin::Operator))
        return;
    RefreshMain();
    SetEditMark(1);
    s_.parameters.announceAll(Origin::Refresh);
}

}  // namespace orvex::ui
