#pragma once

#include <QList>
#include <QObject>

#include "app/tally/TallyService.h"

class QAbstractButton;
class QLabel;
class QStatusBar;
class QWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

// The tally lamps, extra to the designed window and moving none of its controls: a strip along
// the foot of each CAMERA NO button in the multi-camera mode (red on programme, green on
// preview, grey while there is no tally), and on the status line a lamp with "ON AIR",
// "PREVIEW", "off air" or "no tally" for the chosen camera. Nothing shows while tally is not
// set up.
class TallyLamps : public QObject {
    Q_OBJECT
public:
    // buttons: CamSel(1)-(8), in order.
    TallyLamps(Session& session, QStatusBar* bar, const QList<QAbstractButton*>& buttons,
               QObject* parent = nullptr);

    // Shows what the tally service knows now, for the chosen camera and control mode.
    void refresh();

    // The status line's words ("ON AIR"...), empty when hidden; what a strip shows.
    QString statusText() const;
    TallyLamp strip(int camera) const;

private:
    Session& s_;
    QLabel* status_;
    QList<QWidget*> strips_;  // index 0 is camera 1
    QList<TallyLamp> shown_;
};

}  // namespace orvex::ui
