#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QLabel;
class QStatusBar;
class QWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

// Cameras that stopped answering, extra to the designed window and moving none of its controls:
// on the status line ("Camera 4 not answering"), and in the multi-camera mode a mark in the
// corner of the camera's CAMERA NO button with the time and reason in its tooltip. Shown until
// the camera answers again.
class AnsweringMarks : public QObject {
    Q_OBJECT
public:
    // buttons: CamSel(1)-(8), in order.
    AnsweringMarks(Session& session, QStatusBar* bar, const QList<QAbstractButton*>& buttons,
                   QObject* parent = nullptr);

    void refresh();
    QString statusText() const;

private:
    Session& s_;
    QLabel* status_;
    QList<QAbstractButton*> buttons_;
    QList<QWidget*> marks_;  // index 0 is camera 1
};

}  // namespace orvex::ui
