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
class ProcessWindow : public QWidget {
    Q_OBJECT
public:
    ProcessWindow(Session& session, FillGuard& guard, QWidget* parent = nullptr);

    // Fills the switches and value labels; the bars are left to the refresh that follows.
    void showInitialValues();
    void RefreshSub2();

private:
    // The camera mode's part in this window: in AUTO the camera keeps gamma ON, and the window
    // shows it so; in MANUAL the stored switch again.
    void showCameraMode();

    Session& s_;
    FillGuard& guard_;
    ControlBindings* bindings_ = nullptr;

    // What the window's rules reach; the bound controls are found by name.
    OptionArray<QRadioButton> gammaGroup{this}, kneeGroup{this}, whiteClipGroup{this},
        gOnSyncGroup{this}, genlockInputGroup{this}, readoutGroup{this}, shadingModeGroup{this};
};

}  // namespace orvex::ui
