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

class SpinButton;

// Detail window 1: lens and DC-iris tuning, iris gate, ID and title, shutter extras.
class LensWindow : public QWidget {
    Q_OBJECT
public:
    // Its controls keep still while guard says the panel is filling them.
    LensWindow(Session& session, FillGuard& guard, QWidget* parent = nullptr);

    // Fills the option groups, check boxes and value labels; the bars, the texts and the
    // lock-scan text are left to the refresh that follows.
    void showInitialValues();
    void RefreshSub1();

    // The two texts go to the table (and the title to the camera) when their Ok buttons are
    // pressed.
    void setCameraId();
    void setTitle();

private:
    Session& s_;
    FillGuard& guard_;
    ControlBindings* bindings_ = nullptr;

    // What the window's rules and commands reach; the bound controls are found by name.
    OptionArray<QRadioButton> irisGateGroup{this}, idDisplayGroup{this}, titleDisplayGroup{this},
        lensTypeGroup{this}, triggerGroup{this}, presetShutterGroup{this};
    QScrollBar* lockScanBar;
    QLineEdit *idBox, *titleBox;

    bool skipLockScanGap(int position);
    void build();
};

}  // namespace orvex::ui
