#pragma once

#include <QWidget>

#include "model/Settings.h"

#include "widgets/ControlArray.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace orvex {
class Session;
}

namespace orvex::ui {

// The set-up dialog: camera system, port, speed and control mode, applied with a port restart.
class SetupDialog : public QWidget {
    Q_OBJECT
public:
    explicit SetupDialog(Session& session, QWidget* parent = nullptr);

    // Runs once, the first time the dialog is shown.
    void fillFromSettings();
    bool loaded() const { return loaded_; }

    // The choices; each option's index is its value (the baud rate is index x 2400).
    void choosePort(int index);
    void chooseBaudRate(int index);
    void chooseSystem(int index);
    void chooseControlMode(int index);
    // Stops the link, stores and applies the new settings, refreshes, starts the link again.
    void acceptSettings();
    void onCancelled();

signals:
    // Ok or Cancel closed the dialog: the window it was opened from takes the focus back.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Session& s_;
    bool loaded_ = false;
    // The settings chosen so far, taken by acceptSettings.
    Settings chosen_;

    QGroupBox *serialPortFrame, *speedFrame, *cameraSystemFrame, *controlModeFrame;
    OptionArray<QRadioButton> portGroup{this}, baudRateGroup{this}, systemGroup{this},
        controlModeGroup{this};
    QPushButton* okButton;
    QPushButton* cancelButton;
};

}  // namespace orvex::ui
