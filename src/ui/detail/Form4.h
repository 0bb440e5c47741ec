#pragma once

#include <QWidget>

#include "model/ParamTable.h"
#include "widgets/ControlArray.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace orvex {
class Session;
}

namespace orvex::ui {

class SpinButton;

// Detail window 2: gamma, knee, white clip, G on sync, genlock, field/frame, shading, phases.
class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(Session& session, QWidget* parent = nullptr);

    void Form_Load();
    void RefreshSub2();

    void GammaCont_Click(int Index);
    void KneeCont_Click(int Index);
    void WhtClipCont_Click(int Index);
    void GSyncCont_Click(int Index);
    void GlInCont_Click(int Index);
    void FldCont_Click(int Index);
    void SModeCont_Click(int Index);
    void VScroll1_Change();
    void VScroll2_Change();
    void VScroll3_Change();
    void VScroll4_Change();
    void VScroll5_Change();
    void Spin2_SpinUp();
    void Spin2_SpinDown();
    void Command1_Click();

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7, *Frame8, *Frame9,
        *Frame10;
    OptionArray<QRadioButton> GammaCont{this}, KneeCont{this}, WhtClipCont{this}, GSyncCont{this},
        GlInCont{this}, FldCont{this}, SModeCont{this};
    QScrollBar *VScroll1, *VScroll2, *VScroll3, *VScroll4, *VScroll5;
    QLabel *ShdRvalue, *ShdGvalue, *ShdBvalue, *HPvalue, *ScCvalue, *ScFvalue;
    SpinButton* Spin2;
    QPushButton* Command1;

private:
    qint16& v(Cam entry);
    bool sending() const;
    void switchClicked(Cam entry, int index, const char* group, const char* address, int shift,
                       const char* mask);
    void barChanged(Cam entry, QScrollBar* bar, QLabel* label, const char* address);
    void queueSubcarrier();
    void coarseStepped();
    void showSettings();

    Session& s_;
};

}  // namespace orvex::ui
