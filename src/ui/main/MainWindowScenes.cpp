// Scene memory: four stored scenes per camera beside the working set the window edits. A scene
// taken into the working set is announced, so listeners of the parameter service follow it.
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"
#include "widgets/Design.h"

namespace orvex::ui {

void MainWindow::recallScene(int scene) {
    if (!sending())
        return;  // pressed by a refresh
    s_.table.SceneNo[s_.CurCam] = static_cast<qint16>(scene);
    s_.table.CopyScene(s_.CurCam, 0, scene);
    RefreshMain();
    SetEditMark(0);
    s_.blocks.run(
        BlockKind::Scene, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); }, scene);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::clearScene() {
    const int scene = s_.table.SceneNo[s_.CurCam];
    if (IsSceneSlot(scene))
        s_.table.CopyScene(s_.CurCam, 0, scene);
    RefreshMain();
    // CLEAR sends the stored scene again as a whole: a scene send the operator can stop.
    s_.blocks.run(
        BlockKind::Scene, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); },
        IsSceneSlot(scene) ? scene : 0);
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
    s_.table.PresetWorkingSet(s_.CurCam);
    RefreshMain();
    s_.blocks.run(BlockKind::Preset, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); });
    SetEditMark(1);
    s_.parameters.announceAll(Origin::Refresh);
}

}  // namespace orvex::ui
