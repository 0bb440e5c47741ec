#pragma once

#include <QWidget>

#include "model/ParamTable.h"
#include "widgets/ControlArray.h"
#include "widgets/ControlBindings.h"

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

    // Fills the option groups, check boxes and value labels; the bars, the texts and the
    // lock-scan text are left to the refresh that follows.
    void Form_Load();
    void RefreshSub1();
    // The lens-type enable rule: a VIDEO lens drives its own iris.
    void ApplyLensType(int lensType);
    // The camera mode's part in this window: the lens type is the camera's own in AUTO.
    void applyCameraMode(int mode);
    // The ID is set only where the multi-camera unit addresses cameras by it.
    void setIdSetEnabled(bool enabled);

    // The two texts go to the camera when their Ok buttons are pressed.
    void IdOkSw_Click();
    void TtOkSw_Click();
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
    bool skipLockScanGap(int position);
    void afterShown(const Binding& row, Origin origin);
    void build();

    Session& s_;
    Form1& main_;
    ControlBindings* bindings_ = nullptr;
};

}  // namespace orvex::ui
