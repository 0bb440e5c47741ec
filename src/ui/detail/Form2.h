#pragma once

#include <QWidget>

#include "model/ParamTable.h"
#include "widgets/ControlArray.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace orvex {
class Session;
}

namespace orvex::ui {

class Form1;
class SpinButton;

// Detail window 1: lens and DC-iris tuning, iris gate, ID and title, shutter extras.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(Session& session, Form1& main, QWidget* parent = nullptr);

    void Form_Load();
    void RefreshSub1();
    void ShowLockScan(int v);
    void ApplyLensType(int lensType);

    void LensSel_Click(int Index);
    void CloseAdjChk_Click();
    void OpenAdjChk_Click();
    void VScroll1_Change();
    void VScroll2_Change();
    void VScroll3_Change();
    void SpeedAdj_SpinUp();
    void SpeedAdj_SpinDown();
    void IrisGateSel_Click(int Index);
    void PosiHAdj_SpinUp();
    void PosiHAdj_SpinDown();
    void PosiVAdj_SpinUp();
    void PosiVAdj_SpinDown();
    void GateSizeAdj_SpinUp();
    void GateSizeAdj_SpinDown();
    void IdDspSel_Click(int Index);
    void TtDspSel_Click(int Index);
    void IdOkSw_Click();
    void TtOkSw_Click();
    void ExtTrigSel_Click(int Index);
    void ShtPresetSel_Click(int Index);
    void Exit_Click();

    QGroupBox *IrisGateFrm, *PositionFrm, *GateSizeFrm;
    QGroupBox *IdTitleFrm, *IdDspFrm, *TitleDspFrm, *IdSetFrm, *TitleSetFrm;
    QGroupBox *LensTypeFrm, *DcTypeFrm, *SpeedFrm, *OpenLimitFrm, *CloseLimitFrm;
    QGroupBox *ShutterFrm, *LockFrm, *ExtTrigFrm, *ShtPresetFrm;
    OptionArray<QRadioButton> IrisGateSel{this}, IdDspSel{this}, TtDspSel{this}, LensSel{this},
        ExtTrigSel{this}, ShtPresetSel{this};
    SpinButton *PosiHAdj, *PosiVAdj, *GateSizeAdj, *SpeedAdj;
    QLabel *PosiHDsp, *PosiVDsp, *GateSizeDsp, *SpeedDsp, *OpenLimitDsp, *CloseLimitDsp, *LockDsp;
    QLabel *Label5, *Label6, *Label8, *Label10;
    QCheckBox *OpenAdjChk, *CloseAdjChk;
    QScrollBar *VScroll1, *VScroll2, *VScroll3;
    QLineEdit *IdChr, *TitleChr;
    QPushButton *IdOkSw, *TtOkSw, *Exit;

private:
    void showSettings();
    void speedStepped();
    void gateHStepped();
    void gateVStepped();
    void gateSizeStepped();
    bool pal() const;
    qint16& v(Cam entry);
    bool sending() const;
    void build();

    Session& s_;
    Form1& main_;
};

// Texts as the panel stores them: a double quote would break the data file's quoting.
QString StorableText(const QString& text);

}  // namespace orvex::ui
