#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "link/Link.h"
#include "model/ParamTable.h"
#include "widgets/ControlArray.h"
#include "widgets/SSRibbon.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

namespace orvex {
class Session;
}

namespace orvex::ui {

class Form2;
class Form3;
class Form4;
class Form6;
class Form7;
class ManualWindow;
class PreferencesDialog;
class MonitorWindow;
class SpinButton;
class StatusNotes;
class BlockStatus;
class Shortcuts;

// The main window: the operator's console and the owner of every other window. Handlers keep the
// names the panel's design gives them.
class Form1 : public QMainWindow, public ReplyDecoder {
    Q_OBJECT
public:
    explicit Form1(Session& session, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up and shut-down.
    void Form_Load();
    void ShowCondition();
    void ApplyControlMode();
    // Asks first; true when the panel was shut down.
    bool END_Click();
    // What ends the program once END_Click has shut the link down (quits the application).
    std::function<void()> onExit;

    // Adjustments of the main window.
    void WhiteBalSel_Click(int Index);
    void WhtPresetSel_Click(int Index);
    void CamModeSel_Click(int Index);
    void ShutterSel_Click(int Index);
    void ContrastSel_Click(int Index);
    void BarcamSel_Click(int Index);
    void DtlSel_Click(int Index);
    void IrisSel_Click(int Index);
    void AgcSel_Click(int Index);
    void GainSel_Click(int Index);
    void AgcLimitAdj_SpinUp();
    void AgcLimitAdj_SpinDown();
    void GainMaxAdj_SpinUp();
    void GainMaxAdj_SpinDown();
    void GainHighAdj_SpinUp();
    void GainHighAdj_SpinDown();
    void VScroll1_Change();
    void VScroll2_Change();
    void VScroll3_Change();
    void VScroll4_Change();
    void VScroll5_Change();
    void VScroll6_Change();
    void VScroll7_Change();
    void CamSel_Click(int Index);
    void Sub1_Click();
    void Sub2_Click();
    void SetEditMark(int n);
    void ApplyAgcMode(int m);
    void ApplyCamMode(int m);

    // Refresh from the table.
    void RefreshAll();
    void RefreshMain();
    void ShowCamIds();
    void ShowCamId(int cam);

    // Automatic set-up.
    void AutoWhite_Click();
    void AutoBlack_Click();
    void AutoShad_Click();
    void ShowAutoResult(const QString& operation, const QString& code) override;
    // Every text the message window's second line can show for the automatic set-up.
    static QStringList autoMessageTexts();

    // Scene memory.
    void LoadScene_Click(int Index);
    void SceneClear_Click();
    void SceneStore_Click();
    void Command1_Click();

    // Menus.
    void Load_Click();
    void Save_Click();
    void BlockRead_Click();
    void BlockWrite_Click();
    void MemorySet_Click();
    void Setup_Click();
    void Help_Click();
    void showPreferences();

    // Answers of the camera.
    void DecodeSwitchReply(const QString& group, const QString& address,
                           const QString& data1) override;
    void DecodeValueReply(const QString& group, const QString& address, const QString& data1,
                          const QString& data2) override;

    Session& session() { return s_; }

    // Controls, by their design names.
    QGroupBox *CamNoFrm, *ShutterFrm, *DtlFrm, *WhiteBalFrm, *CamModeFrm, *AutoFrm, *SceneFrm,
        *IrisSwFrm, *AgcFrm, *MblkFrm, *GainValFrm, *IrisValFrm, *ContrastFrm, *PaintFrm,
        *PaintBlackFrm, *PaintGainFrm, *GainSwFrm, *BarcamFrm;
    OptionArray<SSRibbon> WhiteBalSel{this}, WhtPresetSel{this}, CamModeSel{this}, ShutterSel{this},
        ContrastSel{this}, BarcamSel{this}, DtlSel{this}, IrisSel{this}, AgcSel{this},
        GainSel{this}, LoadScene{this};
    ControlArray<QPushButton> CamSel;
    ControlArray<QLabel> CamIDdsp;
    SpinButton *AgcLimitAdj, *GainMaxAdj, *GainHighAdj;
    QScrollBar *VScroll1, *VScroll2, *VScroll3, *VScroll4, *VScroll5, *VScroll6, *VScroll7;
    QLabel *Label6, *Label7, *Label8, *GainRDsp, *GainBDsp, *BlackRDsp, *BlackBDsp;
    QLabel *AgcLimitDsp, *AgcLimitRem, *GainMaxDsp, *GainHighDsp, *EditDsp, *Condition;
    QPushButton *Sub1, *Sub2, *AutoWhite, *AutoShad, *AutoBlack, *Command1, *SceneClear,
        *SceneStore;
    QMenu *Filie, *CameraFile;
    QAction *Load, *Save, *END, *BlockRead, *BlockWrite, *MemorySet, *Setup, *Help;
    QAction* preferencesItem;

    // The other windows, created with this one and only hidden, never destroyed.
    Form2* form2;
    Form3* form3;
    Form4* form4;
    MonitorWindow* form5;
    Form6* form6;
    Form7* form7;
    MonitorWindow* form8;
    PreferencesDialog* preferencesDialog;

    // The status line under the designed window.
    StatusNotes* notes;
    BlockStatus* blockStatus;
    Shortcuts* shortcuts;
    // The manual Help opens after its box; made on first use.
    ManualWindow* manualWindow = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void connectHandlers();
    bool sending() const;
    bool manual() const;
    qint16& w(Scene entry);
    void showAuto(const QString& title, const QString& request);
    bool confirm(const QString& text, const QString& title);
    void spun(QLabel* display, int value);
    void agcLimitStepped();
    void maxGainStepped();
    void highGainStepped();
    // A value label and its bar, label first.
    static void showValue(QLabel* label, QScrollBar* bar, int value);
    // The chosen camera's button pressed and its number and ID on the status line.
    void markChosenCamera();
    // "what at 18:22:05" on the status line for a few seconds.
    void noteDone(const QString& what);

    Session& s_;
    bool ended_ = false;
};

}  // namespace orvex::ui
