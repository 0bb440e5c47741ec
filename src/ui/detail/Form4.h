#pragma once

#include <QWidget>

#include "model/ParamTable.h"
#include "widgets/ControlArray.h"
#include "widgets/ControlBindings.h"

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
    Form4(Session& session, FillGuard& guard, QWidget* parent = nullptr);

    // Fills the switches and value labels; the bars are left to the refresh that follows.
    void Form_Load();
    void RefreshSub2();
    // The camera mode's part in this window: in AUTO the camera keeps gamma ON.
    void applyCameraMode(int mode);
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
    Session& s_;
    FillGuard& guard_;
    ControlBindings* bindings_ = nullptr;
};

}  // namespace orvex::ui
