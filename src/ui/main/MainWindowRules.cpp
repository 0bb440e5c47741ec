// The main window's rules that follow a shown value: the camera-mode and AGC enable rules, the
// edit mark and the camera number. The adjustments themselves are bindings.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "main/MainWindow.h"
#include "model/Display.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

// The camera-mode group's rule runs whenever it shows a value, also while the panel fills its
// controls.
void MainWindow::afterShown(const Binding& row, Origin) {
    if (row.parameter == EntryRef(Scene::CamMode))
        ApplyCamMode(w(Scene::CamMode));
}

void MainWindow::chooseCamera(int number) {
    if (number == s_.table.chosenCamera)
        return;
    if (QLabel* old = cameraIdLabels(s_.table.chosenCamera))
        old->setEnabled(false);
    // After a data file brought another camera number, the camera shown is not chosenCamera.
    if (QLabel* shown = cameraIdLabels(s_.currentCamera))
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

// Shows what the camera mode takes over (AUTO) or gives back (MANUAL): the buttons AUTO
// presses and the paint captions. It only shows: the parameter service sends what the change of
// mode sends, and the bindings switch the controls by the descriptors' rules.
void MainWindow::ApplyCamMode(int m) {
    const FillGuard::Scope filling = fill_.fill();
    if (m == 0) {
        whiteBalanceGroup.select(w(Scene::WhiteBal));
        agcGroup.select(w(Scene::AgcSw));
        shutterGroup.select(w(Scene::ShutterMode));
        redGainLabel->setText(PlainNumber(w(Scene::RedGain)));
        blueGainLabel->setText(PlainNumber(w(Scene::BlueGain)));
        redBlackLabel->setText(PlainNumber(w(Scene::RedBlack)));
        blueBlackLabel->setText(PlainNumber(w(Scene::BlueBlack)));
    } else if (m == 1) {
        whiteBalanceGroup.select(2);
        agcGroup.select(2);
        shutterGroup.select(s_.table.at(Cam::LensType, s_.currentCamera) == 0 ? 0 : 5);
        for (QLabel* l : {redGainLabel, blueGainLabel, redBlackLabel, blueBlackLabel})
            l->setText(PlainNumber(0));
    }
}

}  // namespace orvex::ui
