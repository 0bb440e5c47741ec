#pragma once

// The result of Compare with camera: every field where panel and camera differ, with the two
// ways to bring them together.

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace orvex {
class CameraComparison;
}

namespace orvex::ui {

class CompareWindow : public QDialog {
    Q_OBJECT
public:
    CompareWindow(CameraComparison& comparison, QWidget* parent = nullptr);

    // Shows the reading, then the result when the comparison finishes.
    void showReading();
    void showResult();

    QLabel* summary() const { return summary_; }
    QTableWidget* table() const { return table_; }
    QPushButton* takeButton() const { return take_; }
    QPushButton* sendButton() const { return send_; }

signals:
    // The panel took the camera's values: the windows show the table again.
    void cameraValuesTaken();

private:
    CameraComparison& comparison_;
    QLabel* summary_;
    QTableWidget* table_;
    QPushButton* take_;
    QPushButton* send_;
};

}  // namespace orvex::ui
