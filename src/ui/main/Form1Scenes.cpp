// Scene memory: four stored scenes per camera beside the working set the window edits.
#include "app/Session.h"
#include "detail/Form3.h"
#include "app/RegisterTransfer.h"
#include "main/Form1.h"

namespace orvex::ui {

void Form1::LoadScene_Click(int Index) {
    if (!sending())
        return;  // pressed by a refresh
    s_.table.SceneNo[s_.CurCam] = static_cast<qint16>(Index);
    s_.table.CopyScene(s_.CurCam, 0, Index);
    RefreshMain();
    SetEditMark(0);
    s_.blocks.run(
        BlockKind::Scene, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); }, Index);
}

void Form1::SceneClear_Click() {
    const int scene = s_.table.SceneNo[s_.CurCam];
    if (IsSceneSlot(scene))
        s_.table.CopyScene(s_.CurCam, 0, scene);
    RefreshMain();
    // CLEAR sends the stored scene again as a whole: a scene send the operator can stop.
    s_.blocks.run(
        BlockKind::Scene, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); },
        IsSceneSlot(scene) ? scene : 0);
    SetEditMark(0);
}

void Form1::SceneStore_Click() {
    const int scene = s_.table.SceneNo[s_.CurCam];
    s_.table.StoreSceneNo = static_cast<qint16>(IsSceneSlot(scene) ? scene : 1);
    form3->StoreScene.select(s_.table.StoreSceneNo);
    form3->show();
    form3->raise();
    form3->activateWindow();
}

void Form1::Command1_Click() {
    s_.table.PresetWorkingSet(s_.CurCam);
    RefreshMain();
    s_.blocks.run(BlockKind::Preset, [this] { SendMainSettings(s_.link, s_.table, s_.CurCam); });
    SetEditMark(1);
}

}  // namespace orvex::ui
