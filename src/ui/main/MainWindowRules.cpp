// The main window's rules that follow a shown value: the camera-mode and AGC enable rules, the
// edit mark and the camera number. The adjustments themselves are bindings.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/ProcessWindow.h"
#include "main/MainWindow.h"
#include "model/Display.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

// The camera-mode group's rule runs whenever it shows a value, also while the panel fills its
// controls; the AGC rule follows its group.
void MainWindow::afterShown(const Binding& row, Origin) {
    if (row.parameter == EntryRef(Scene::CamMode)) {
        ApplyCamMode(w(Scene::CamMode));
    } else if (row.parameter == EntryRef(Scene::AgcSw)) {
        ApplyAgcMode(w(Scene::AgcSw));
    }
}

void MainWindow::chooseCamera(int number) {
    if (number == s_.table.CamNo)
        return;
    if (QLabel* old = cameraIdLabels(s_.table.CamNo))
        old->setEnabled(false);
    // After a data file brought another camera number, the camera shown is not CamNo.
    if (QLabel* shown = cameraIdLabels(s_.CurCam))
        shown->setEnabled(false);
    SelectCamera(s_, number);
    if (QLabel* now = cameraIdLabels(number))
        now->setEnabled(true);
    RefreshAll();
    cameraChosen();
}

void MainWindow::SetEditMark(int n) {
    if (n == 1) {
        s_.parameters.setEditMark(true);
    } else if (n == 0) {
        s_.parameters.setEditMark(false);
    }
}

void MainWindow::ApplyAgcMode(int m) {
    if (m < 0 || m > 2)
        return;
    agcLimitSpin->setEnabled(m == 2);
    agcLimitCaption->setEnabled(m == 2);
    masterGainFrame->setEnabled(m == 1);
    gainSwitchFrame->setEnabled(m == 0);
}

// Shows what the camera mode takes over (AUTO) or gives back (MANUAL). It only shows: the
// parameter service sends what the change of mode sends.
void MainWindow::ApplyCamMode(int m) {
    const FillGuard::Scope filling = fill_.fill();
    if (m == 0) {
        whiteBalanceFrame->setEnabled(true);
        whiteBalanceGroup.select(w(Scene::WhiteBal));
        agcFrame->setEnabled(true);
        agcGroup.select(w(Scene::AgcSw));
        ApplyAgcMode(w(Scene::AgcSw));
        shutterFrame->setEnabled(true);
        shutterGroup.select(w(Scene::ShutterMode));
        paintFrame->setEnabled(true);
        redGainLabel->setText(PlainNumber(w(Scene::RedGain)));
        blueGainLabel->setText(PlainNumber(w(Scene::BlueGain)));
        redBlackLabel->setText(PlainNumber(w(Scene::RedBlack)));
        blueBlackLabel->setText(PlainNumber(w(Scene::BlueBlack)));
    } else if (m == 1) {
        whiteBalanceGroup.select(2);
        whiteBalanceFrame->setEnabled(false);
        agcGroup.select(2);
        agcFrame->setEnabled(false);
        ApplyAgcMode(2);
        shutterGroup.select(s_.table.at(Cam::LensType, s_.CurCam) == 0 ? 0 : 5);
        shutterFrame->setEnabled(false);
        for (QLabel* l : {redGainLabel, blueGainLabel, redBlackLabel, blueBlackLabel})
            l->setText(PlainNumber(0));
        paintFrame->setEnabled(false);
    } else {
        return;
    }
    lensWindow_->applyCameraMode(m);
    processWindow_->applyCameraMode(m);
}

void MainWindow::showLensType(bool dc) {
    irisLevelFrame->setEnabled(dc);
    irisModeFrame->setEnabled(dc);
    shutterGroup(5)->setEnabled(dc);
}

}  // namespace orvex::ui
