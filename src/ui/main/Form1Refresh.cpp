// Bringing the windows back in line with the table. Every routine fills controls with
// SendOnChange at 0, so the change events it raises neither store nor send.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form4.h"
#include "main/Form1.h"
#include "model/Display.h"

namespace orvex::ui {

void Form1::showValue(QLabel* label, QScrollBar* bar, int value) {
    label->setText(PlainNumber(value));
    bar->setValue(value);
}

void Form1::RefreshAll() {
    s_.SendOnChange = 0;
    const int scene = s_.table.SceneNo[s_.CurCam];
    if (IsSceneSlot(scene)) {
        LoadScene.select(scene);
        s_.table.CopyScene(s_.CurCam, 0, scene);
    }
    RefreshMain();
    SetEditMark(0);
    form2->RefreshSub1();
    form4->RefreshSub2();
    // The detail windows show their own entries, the gamma switch among them; the camera
    // mode decides over those it governs.
    s_.SendOnChange = 0;
    ApplyCamMode(w(Scene::CamMode));
    s_.SendOnChange = 1;
}

void Form1::RefreshMain() {
    s_.SendOnChange = 0;
    CamModeSel.select(w(Scene::CamMode));
    BarcamSel.select(w(Scene::BarSw));
    DtlSel.select(w(Scene::DtlSw));
    form2->ApplyLensType(s_.table.at(Cam::LensType, s_.CurCam));
    ShutterSel.select(w(Scene::ShutterMode));
    GainSel.select(w(Scene::GainSw));
    AgcSel.select(w(Scene::AgcSw));
    ApplyAgcMode(w(Scene::AgcSw));
    WhiteBalSel.select(w(Scene::WhiteBal));
    WhtPresetSel.select(w(Scene::ColorTemp));
    ContrastSel.select(w(Scene::Contrast));
    IrisSel.select(w(Scene::IrisMode));
    showValue(Label6, VScroll1, w(Scene::MasterBlack));
    showValue(Label7, VScroll2, w(Scene::MasterGain));
    showValue(Label8, VScroll3, w(Scene::IrisLevel));
    showValue(GainRDsp, VScroll4, w(Scene::RedGain));
    showValue(GainBDsp, VScroll5, w(Scene::BlueGain));
    showValue(BlackRDsp, VScroll6, w(Scene::RedBlack));
    showValue(BlackBDsp, VScroll7, w(Scene::BlueBlack));
    GainMaxDsp->setText(FormatDb(w(Scene::MaxGain)));
    GainHighDsp->setText(FormatDb(w(Scene::HighGain)));
    AgcLimitDsp->setText(FormatDb(w(Scene::AgcLimit)));
    s_.SendOnChange = 1;
}

void Form1::ShowCamIds() {
    for (int cam = 1; cam <= 8; ++cam)
        ShowCamId(cam);
}

void Form1::ShowCamId(int cam) {
    if (QLabel* label = CamIDdsp(cam))
        label->setText(s_.table.CamId[cam]);
    if (cam == s_.CurCam)
        markChosenCamera();
}

}  // namespace orvex::ui
