#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {
class Session;
}

namespace orvex::ui {

class MainWindow;

// The panel's own preferences (kept in the user's configuration, not in ORVX.INI): the
// network line that takes the place of the COM port, and frame pacing.
class PreferencesDialog : public QWidget {
    Q_OBJECT
public:
    PreferencesDialog(Session& session, MainWindow& main, QWidget* parent = nullptr);

    // Shows the preferences in force and brings the window up.
    void open();

    // Where the preferences are stored; empty for the user's configuration (tests point it at
    // a scratch file).
    QString storeFile;

    QLineEdit* networkLine;
    QCheckBox* paceByTick;
    QCheckBox* readCameraOnConnect;
    QLabel* problem;
    QPushButton* ok;
    QPushButton* cancel;

private:
    void save();

    Session& s_;
    MainWindow& main_;
};

}  // namespace orvex::ui
