// What the status line says about the chosen camera and what the panel just did.
#include <QPushButton>
#include <QStatusBar>
#include <QTime>

#include "app/Session.h"
#include "main/Form1.h"
#include "main/StatusNotes.h"

namespace orvex::ui {

void Form1::markChosenCamera() {
    const bool chosen = s_.rules().cameraSelection;
    for (int n : CamSel.indices()) {
        QPushButton* b = CamSel(n);
        b->setCheckable(chosen);
        b->setChecked(chosen && n == s_.CurCam);
    }
    notes->showCamera(chosen ? s_.CurCam : 0, chosen ? s_.table.CamId[s_.CurCam] : QString());
}

void Form1::noteDone(const QString& what) {
    notes->showDone(what, QTime::currentTime());
}

}  // namespace orvex::ui
