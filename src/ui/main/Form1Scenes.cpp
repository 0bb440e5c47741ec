// Scene memory: four stored scenes per camera beside the working set the window edits.
#include "app/PanelActions.h"
#include "app/Session.h"
#include "detail/Form3.h"
#include "main/Form1.h"

namespace orvex::ui {

void Form1::LoadScene_Click(int Index) {
    if (!sending())
        return;  // pressed by a refresh
    RecallScene(s_, Index);
    RefreshMain();
    SetEditMark(0);
}

void Form1::SceneClear_Click() {
    ClearScene(s_);
    RefreshMain();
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
    PresetScene(s_);
    RefreshMain();
    SetEditMark(1);
}

}  // namespace orvex::ui
