// The main window's rules that follow a shown value: the camera-mode and AGC enable rules, the
// edit mark and the camera number. The adjustments themselves are bindings.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form4.h"
#include "main/Form1.h"
#include "model/Display.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

// The camera-mode group's rule runs whenever it shows a value, also while the panel fills its
// controls; the AGC rule follows its group.
void Form1::afterShown(const Binding& row, Origin) {
    if (row.parameter == EntryRef(Scene::CamMode)) {
        ApplyCamMode(w(Scene::CamMode));
    } else if (row.parameter == EntryRef(Scene::AgcSw)) {
        ApplyAgcMode(w(Scene::AgcSw));
    }
}

void Form1::CamSel_Click(int Index) {
    if (Index == s_.table.CamNo)
        return;
    if (QLabel* old = CamIDdsp(s_.table.CamNo))
        old->setEnabled(false);
    // After a data file brought another camera number, the camera shown is not CamNo.
    if (QLabel* shown = CamIDdsp(s_.CurCam))
        shown->setEnabled(false);
    SelectCamera(s_, Index);
    if (QLabel* now = CamIDdsp(Index))
        now->setEnabled(true);
    RefreshAll();
}

void Form1::SetEditMark(int n) {
    if (n == 1) {
        s_.parameters.setEditMark(true);
    } else if (n == 0) {
        s_.parameters.setEditMark(false);
    }
}

void Form1::ApplyAgcMode(int m) {
    if (m < 0 || m > 2)
        return;
    AgcLimitAdj->setEnabled(m == 2);
    AgcLimitRem->setEnabled(m == 2);
    GainValFrm->setEnabled(m == 1);
    GainSwFrm->setEnabled(m == 0);
}

// Shows what the camera mode takes over (AUTO) or gives back (MANUAL). It only shows: the
// parameter service sends what the change of mode sends.
void Form1::ApplyCamMode(int m) {
    const FillGuard::Scope filling = fill_.fill();
    if (m == 0) {
        WhiteBalFrm->setEnabled(true);
        WhiteBalSel.select(w(Scene::WhiteBal));
        AgcFrm->setEnabled(true);
        AgcSel.select(w(Scene::AgcSw));
        ApplyAgcMode(w(Scene::AgcSw));
        ShutterFrm->setEnabled(true);
        ShutterSel.select(w(Scene::ShutterMode));
        PaintFrm->setEnabled(true);
        GainRDsp->setText(PlainNumber(w(Scene::RedGain)));
        GainBDsp->setText(PlainNumber(w(Scene::BlueGain)));
        BlackRDsp->setText(PlainNumber(w(Scene::RedBlack)));
        BlackBDsp->setText(PlainNumber(w(Scene::BlueBlack)));
    } else if (m == 1) {
        WhiteBalSel.select(2);
        WhiteBalFrm->setEnabled(false);
        AgcSel.select(2);
        AgcFrm->setEnabled(false);
        ApplyAgcMode(2);
        ShutterSel.select(s_.table.at(Cam::LensType, s_.CurCam) == 0 ? 0 : 5);
        ShutterFrm->setEnabled(false);
        for (QLabel* l : {GainRDsp, GainBDsp, BlackRDsp, BlackBDsp})
            l->setText(PlainNumber(0));
        PaintFrm->setEnabled(false);
    } else {
        return;
    }
    form2->applyCameraMode(m);
    form4->applyCameraMode(m);
}

void Form1::showLensType(bool dc) {
    IrisValFrm->setEnabled(dc);
    IrisSwFrm->setEnabled(dc);
    ShutterSel(5)->setEnabled(dc);
}

}  // namespace orvex::ui
