#pragma once

#include <QWidget>

#include "app/traffic/TrafficService.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvex {
class Session;
}

namespace orvex::ui {

// Every exchange on the line in words: time, camera, direction, register and value, result,
// round trip and bytes, filtered by camera, register and result. Pause, Clear, Copy, Export
// and the log file's switch. While it is closed (and the log is off) nothing is recorded.
class TrafficWindow : public QWidget {
    Q_OBJECT
public:
    TrafficWindow(Session& session, QWidget* parent = nullptr);

    TrafficService& service() { return service_; }

    // Shows the window in front (the menu item, a double-click on a monitor strip).
    void showWindow();
    // The selected rows to the clipboard, tab-separated.
    void copySelection();
    // The rows shown into a CSV file; false (after a box) when it could not be written.
    bool exportTo(const QString& path);

    QTableView* view;
    QComboBox *cameraFilter, *registerFilter, *resultFilter;
    QPushButton *pauseButton, *clearButton, *copyButton, *exportButton;
    QCheckBox* logSwitch;
    QLabel* countLabel;
    // The preferences file the log switch saves to (empty: the user's configuration).
    QString storeFile;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exportShown();
    void onLogSwitch(bool on);
    void showCount();

    Session& s_;
    TrafficService service_;
    bool following_ = true;
};

}  // namespace orvex::ui
