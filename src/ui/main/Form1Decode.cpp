// The windows' half of answer decoding: the table has taken the camera's values; the controls
// of the answered register show them, with SendOnChange at 0 so nothing goes back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form4.h"
#include "main/Form1.h"
#include "app/RegisterTransfer.h"
#include "model/Display.h"

namespace orvex::ui {

// The values reach the controls through the table: ApplySwitchReplyText takes data1 into the
// entries of CurCam, and the controls then show what the table holds, not the text received. When
// it returns false no control is touched. Group and address are joined to one key, so "22" and
// "04" give "22/04" and refresh the iris, white balance and AGC buttons. A key without a branch
// changes no control here, even if the table took its value.
void Form1::DecodeSwitchReply(const QString& group, const QString& address, const QString& data1) {
    // From here to the end of the function there must be no early return, because the flag would
    // stay at 0 and later changes by the operator would not be sent.
    s_.SendOnChange = 0;
    if (ApplySwitchReplyText(s_.table, s_.CurCam, group, address, data1)) {
        // The camera is fixed once for the whole answer. Entries kept per camera are read through
        // c, those of the scene being worked on through w.
        const int cam = s_.CurCam;
        auto c = [&](Cam e) { return s_.table.at(e, cam); };
        const QString key = group + QLatin1Char('/') + address;
        if (key == QLatin1String("22/00")) {
            WhtPresetSel.select(w(Scene::ColorTemp));
        } else if (key == QLatin1String("22/01")) {
            GainSel.select(w(Scene::GainSw));
        } else if (key == QLatin1String("22/02")) {
            form4->GammaCont.select(c(Cam::GammaSw));
            form4->KneeCont.select(c(Cam::KneeSw));
            form4->WhtClipCont.select(c(Cam::WhiteClipSw));
        } else if (key == QLatin1String("22/04")) {
            IrisSel.select(w(Scene::IrisMode));
            WhiteBalSel.select(w(Scene::WhiteBal));
            AgcSel.select(w(Scene::AgcSw));
            // Enabling follows the mode just shown: 2 frees the AGC limit, 1 the gain value frame
            // and 0 the gain switch frame. A value outside 0 to 2 leaves all of them as they were.
            ApplyAgcMode(w(Scene::AgcSw));
        } else if (key == QLatin1String("22/05")) {
            ShutterSel.select(w(Scene::ShutterMode));
            form2->ShtPresetSel.select(c(Cam::PresetShutter));
            form2->ExtTrigSel.select(c(Cam::TriggerShutter));
        } else if (key == QLatin1String("22/07")) {
            DtlSel.select(w(Scene::DtlSw));
        } else if (key == QLatin1String("22/08")) {
            BarcamSel.select(w(Scene::BarSw));
            ContrastSel.select(w(Scene::Contrast));
        } else if (key == QLatin1String("22/11")) {
            form4->GSyncCont.select(c(Cam::GOnSyncSw));
            form4->GlInCont.select(c(Cam::GlInImpedance));
        } else if (key == QLatin1String("2A/00")) {
            form2->IdDspSel.select(c(Cam::IdMode));
            form2->TtDspSel.select(c(Cam::TitleMode));
            // Exactly 1 counts as on; any other value in the table clears the check box.
            form2->OpenAdjChk->setChecked(c(Cam::OpenAdjust) == 1);
            form2->CloseAdjChk->setChecked(c(Cam::CloseAdjust) == 1);
            form2->IrisGateSel.select(c(Cam::IrisGateMode));
        } else if (key == QLatin1String("2A/01")) {
            form2->LensSel.select(c(Cam::LensType));
            form4->SModeCont.select(c(Cam::ShadingMode));
            form4->FldCont.select(c(Cam::FieldFrameSw));
            CamModeSel.select(w(Scene::CamMode));
        } else if (key == QLatin1String("2A/04")) {
            form2->PosiHDsp->setText(PlainNumber(c(Cam::IrisGateH)));
        } else if (key == QLatin1String("2A/05")) {
            form2->PosiVDsp->setText(PlainNumber(c(Cam::IrisGateV)));
        } else if (key == QLatin1String("2A/06")) {
            GainHighDsp->setText(FormatDb(w(Scene::HighGain)));
        } else if (key == QLatin1String("2A/07")) {
            GainMaxDsp->setText(FormatDb(w(Scene::MaxGain)));
        } else if (key == QLatin1String("2A/08")) {
            AgcLimitDsp->setText(FormatDb(w(Scene::AgcLimit)));
        }
    }
    // This is reached for refused answers too. The flag is set to 1, not put back to its earlier
    // value, so a caller that wants it at 0 afterwards must clear it again.
    s_.SendOnChange = 1;
}

// This works like DecodeSwitchReply, but for answers with two data fields. The control is chosen
// by the address alone; the group only goes to ApplyValueReplyText, so a new branch must use an
// address that means one thing in every group accepted there.
void Form1::DecodeValueReply(const QString& group, const QString& address, const QString& data1,
                             const QString& data2) {
    s_.SendOnChange = 0;
    if (ApplyValueReplyText(s_.table, s_.CurCam, group, address, data1, data2)) {
        const int cam = s_.CurCam;
        auto c = [&](Cam e) { return s_.table.at(e, cam); };
        if (address == QLatin1String("18")) {
            showValue(GainRDsp, VScroll4, w(Scene::RedGain));
        } else if (address == QLatin1String("1A")) {
            showValue(GainBDsp, VScroll5, w(Scene::BlueGain));
        } else if (address == QLatin1String("21")) {
            showValue(BlackRDsp, VScroll6, w(Scene::RedBlack));
        } else if (address == QLatin1String("23")) {
            showValue(BlackBDsp, VScroll7, w(Scene::BlueBlack));
        } else if (address == QLatin1String("2A")) {
            showValue(Label7, VScroll2, w(Scene::MasterGain));
        } else if (address == QLatin1String("2B")) {
            showValue(Label6, VScroll1, w(Scene::MasterBlack));
        } else if (address == QLatin1String("2E") || address == QLatin1String("39")) {
            // Both addresses end in the same iris level entry, so either answer moves the same
            // label and bar.
            showValue(Label8, VScroll3, w(Scene::IrisLevel));
        } else if (address == QLatin1String("33")) {
            // One answer renews two entries: the fine value has a label and a bar, the coarse
            // value only a label.
            showValue(form4->ScFvalue, form4->VScroll5, c(Cam::ScFine));
            form4->ScCvalue->setText(PlainNumber(c(Cam::ScCoarse)));
        } else if (address == QLatin1String("34")) {
            showValue(form4->HPvalue, form4->VScroll4, c(Cam::HPhase));
        } else if (address == QLatin1String("38")) {
            // The text for this value comes from ShowLockScan and not from the plain number
            // showValue would write, so the bar has to be moved separately.
            form2->ShowLockScan(c(Cam::VarShutter));
            form2->VScroll3->setValue(c(Cam::VarShutter));
        } else if (address == QLatin1String("3A")) {
            form2->SpeedDsp->setText(PlainNumber(c(Cam::LensSpeed)));
        } else if (address == QLatin1String("3B")) {
            showValue(form2->CloseLimitDsp, form2->VScroll2, c(Cam::LensCloseLimit));
        } else if (address == QLatin1String("3C")) {
            showValue(form2->OpenLimitDsp, form2->VScroll1, c(Cam::LensOpenLimit));
        } else if (address == QLatin1String("8F")) {
            showValue(form4->ShdRvalue, form4->VScroll1, c(Cam::RedShading));
        } else if (address == QLatin1String("90")) {
            showValue(form4->ShdGvalue, form4->VScroll2, c(Cam::GreenShading));
        } else if (address == QLatin1String("91")) {
            showValue(form4->ShdBvalue, form4->VScroll3, c(Cam::BlueShading));
        }
    }
    s_.SendOnChange = 1;
}

}  // namespace orvex::ui
