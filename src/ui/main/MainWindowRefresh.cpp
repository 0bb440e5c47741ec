// Bringing the windows back in line with the table. Every routine fills controls holding the
// fill guard, so the change signals it raises neither store nor send.
#include <QLabel>

#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/ProcessWindow.h"
#include "main/MainWindow.h"

namespace orvex::ui {

void MainWindow::RefreshAll() {
    refreshAndAnnounce(Origin::Refresh);
}

void MainWindow::refreshAndAnnounce(Origin origin) {
    {
        const FillGuard::Scope filling = fill_.fill();
        const int scene = s_.table.chosenScenes[s_.currentCamera];
        if (IsSceneSlot(scene)) {
            sceneGroup.select(scene);
            s_.table.CopyScene(s_.currentCamera, 0, scene);
        }
        RefreshMain();
        SetEditMark(0);
        // Detail windows still to be made are filled as they are made.
        if (lensWindow_) {
            lensWindow_->RefreshSub1();
            processWindow_->RefreshSub2();
        }
        // The detail windows show their own entries, the gamma switch among them; the camera
        // mode decides over those it governs.
        ApplyCamMode(w(Scene::CamMode));
    }
    // The first refresh of the start-up has filled every window: from now on controls send.
    fill_.start();
    s_.parameters.announceAll(origin);
}

void MainWindow::showReplacedTable(Origin origin) {
    for (int n = 1; n < kCameras; ++n) {
        if (QLabel* id = cameraIdLabels(n))
            id->setEnabled(n == s_.currentCamera && s_.rules().cameraSelection);
    }
    ShowCamIds();
    refreshAndAnnounce(origin);
}

void MainWindow::RefreshMain() {
    const FillGuard::Scope filling = fill_.fill();
    bindings_->refresh();
}

void MainWindow::ShowCamIds() {
    for (int cam = 1; cam <= 8; ++cam)
        showCameraId(cam);
}

void MainWindow::showCameraId(int cam) {
    if (QLabel* label = cameraIdLabels(cam))
        label->setText(s_.table.cameraIds[cam]);
    if (cam == s_.currentCamera)
        markChosenCamera();
}

}  // namespace orvex::ui
