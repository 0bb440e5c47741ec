// The main window's adjustments: each stores its value in the current camera's working set,
// shows it and queues one write.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form4.h"
#include "main/Form1.h"
#include "model/Display.h"
#include "widgets/SpinButton.h"
#include "widgets/SpinStep.h"

namespace orvex::ui {

void Form1::WhiteBalSel_Click(int Index) {
    if (!sending() || !manual())
        return;
    SetEditMark(1);
    w(Scene::WhiteBal) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "04", Index, 2, "F3");
}

void Form1::WhtPresetSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::ColorTemp) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "00", Index, 0, "FE");
}

void Form1::CamModeSel_Click(int Index) {
    // The enable rule follows the pressed button even while the windows are being filled.
    ApplyCamMode(Index);
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::CamMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("28", "01", Index, 7, "7F");
}

void Form1::ShutterSel_Click(int Index) {
    if (!sending() || !manual())
        return;
    SetEditMark(1);
    w(Scene::ShutterMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "05", Index, 0, "F8");
}

void Form1::ContrastSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::Contrast) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "08", Index, 1, "FD");
}

void Form1::BarcamSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::BarSw) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "08", Index, 0, "FE");
}

void Form1::DtlSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::DtlSw) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "07", Index, 2, "F3");
}

void Form1::IrisSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::IrisMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "04", Index, 0, "FC");
}

void Form1::AgcSel_Click(int Index) {
    if (!sending() || !manual())
        return;
    SetEditMark(1);
    w(Scene::AgcSw) = static_cast<qint16>(Index);
    ApplyAgcMode(Index);
    s_.link.QueueBitsFrame("20", "04", Index, 4, "CF");
}

void Form1::GainSel_Click(int Index) {
    if (!sending())
        return;
    SetEditMark(1);
    w(Scene::GainSw) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "01", Index, 5, "9F");
}

void Form1::spun(QLabel* display, int value) {
    SetEditMark(1);
    display->setText(FormatDb(value));
    display->repaint();
}

void Form1::AgcLimitAdj_SpinUp() {
    if (stepUp(w(Scene::AgcLimit), 18))
        agcLimitStepped();
}

void Form1::AgcLimitAdj_SpinDown() {
    if (stepDown(w(Scene::AgcLimit), 6))
        agcLimitStepped();
}

void Form1::agcLimitStepped() {
    spun(AgcLimitDsp, w(Scene::AgcLimit));
    s_.link.QueueBitsFrame("28", "08", w(Scene::AgcLimit), 0, "E0");
}

void Form1::GainMaxAdj_SpinUp() {
    if (stepUp(w(Scene::MaxGain), 18))
        maxGainStepped();
}

void Form1::GainMaxAdj_SpinDown() {
    if (stepDown(w(Scene::MaxGain), w(Scene::HighGain) + 1))
        maxGainStepped();
}

void Form1::maxGainStepped() {
    spun(GainMaxDsp, w(Scene::MaxGain));
    s_.link.QueueBitsFrame("28", "07", w(Scene::MaxGain), 0, "E0");
}

void Form1::GainHighAdj_SpinUp() {
    if (stepUp(w(Scene::HighGain), w(Scene::MaxGain) - 1))
        highGainStepped();
}

void Form1::GainHighAdj_SpinDown() {
    if (stepDown(w(Scene::HighGain), 1))
        highGainStepped();
}

void Form1::highGainStepped() {
    spun(GainHighDsp, w(Scene::HighGain));
    s_.link.QueueBitsFrame("28", "06", w(Scene::HighGain), 0, "E0");
}

namespace {

// A value bar moved: the entry takes the position and its label shows it.
void barMoved(qint16& entry, const QScrollBar* bar, QLabel* label) {
    entry = static_cast<qint16>(bar->value());
    label->setText(PlainNumber(entry));
}

}  // namespace

void Form1::VScroll1_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::MasterBlack), VScroll1, Label6);
    s_.link.QueueWriteFrame("30", "2B", w(Scene::MasterBlack), 0);
}

void Form1::VScroll2_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::MasterGain), VScroll2, Label7);
    s_.link.QueueWriteFrame("30", "2A", w(Scene::MasterGain), 0);
}

void Form1::VScroll3_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::IrisLevel), VScroll3, Label8);
    // The iris level is the position in REMOTE and the override in AUTO.
    if (w(Scene::IrisMode) == 1) {
        s_.link.QueueWriteFrame("30", "2E", w(Scene::IrisLevel), 0);
    } else if (w(Scene::IrisMode) == 2) {
        s_.link.QueueWriteFrame("30", "39", w(Scene::IrisLevel), 0);
    }
}

void Form1::VScroll4_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::RedGain), VScroll4, GainRDsp);
    s_.link.QueueWriteFrame("30", "18", w(Scene::RedGain), 0);
}

void Form1::VScroll5_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::BlueGain), VScroll5, GainBDsp);
    s_.link.QueueWriteFrame("30", "1A", w(Scene::BlueGain), 0);
}

void Form1::VScroll6_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::RedBlack), VScroll6, BlackRDsp);
    s_.link.QueueWriteFrame("30", "21", w(Scene::RedBlack), 0);
}

void Form1::VScroll7_Change() {
    if (!sending())
        return;
    SetEditMark(1);
    barMoved(w(Scene::BlueBlack), VScroll7, BlackBDsp);
    s_.link.QueueWriteFrame("30", "23", w(Scene::BlueBlack), 0);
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
    form2->IdChr->setText(s_.table.CamId[s_.CurCam]);
    RefreshAll();
}

void Form1::SetEditMark(int n) {
    if (n == 1) {
        EditDsp->show();
    } else if (n == 0) {
        EditDsp->hide();
    }
    if (n == 0 || n == 1)
        s_.parameters.setEditMark(n == 1);
}

void Form1::ApplyAgcMode(int m) {
    if (m < 0 || m > 2)
        return;
    AgcLimitAdj->setEnabled(m == 2);
    AgcLimitRem->setEnabled(m == 2);
    GainValFrm->setEnabled(m == 1);
    GainSwFrm->setEnabled(m == 0);
}

void Form1::ApplyCamMode(int m) {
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
        form2->LensTypeFrm->setEnabled(true);
        form4->Frame1->setEnabled(true);
        form4->GammaCont.select(s_.table.at(Cam::GammaSw, s_.CurCam));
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
        form2->LensTypeFrm->setEnabled(false);
        form4->GammaCont.select(0);
        form4->Frame1->setEnabled(false);
    }
}

}  // namespace orvex::ui
