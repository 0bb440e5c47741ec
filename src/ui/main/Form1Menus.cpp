// The menu bar: operations on the whole setting set, each confirmed first.
#include <QGroupBox>

#include "app/Session.h"
#include "detail/Form6.h"
#include "app/RegisterTransfer.h"
#include "detail/ManualWindow.h"
#include "detail/PreferencesDialog.h"
#include "main/Form1.h"
#include "model/DataFile.h"

namespace orvex::ui {

// Only Ok counts as consent; every other answer is a no. The handlers ask before they touch
// anything, so a refusal leaves table, file and camera as they were.
bool Form1::confirm(const QString& text, const QString& title) {
    return s_.prompter().MsgBox(text, Prompter::Question, title) == Prompter::Ok;
}

void Form1::Load_Click() {
    if (!confirm(QStringLiteral("Load file ?"), QStringLiteral("File load")))
        return;
    // A file that could not be read has been reported; refreshing now would throw away the
    // unstored edits of the working set for nothing.
    if (!s_.LoadDataFile())
        return;
    // RefreshMain shows the values of the current camera and no IDs, so the labels of cameras 1 to
    // 8 are renewed separately.
    ShowCamIds();
    RefreshAll();
}

void Form1::Save_Click() {
    if (!confirm(QStringLiteral("Save file ?"), QStringLiteral("File save")))
        return;
    // The note appears only after a save that reported success.
    if (s_.SaveDataFile())
        noteDone(tr("Save: the scenes saved in %1").arg(DataFileName()));
}

void Form1::BlockRead_Click() {
    if (!confirm(QStringLiteral("Read data from camera ?"), QStringLiteral("Data read")))
        return;
    s_.readCamera();
    // The values of a camera need not match the stored scene, so the working set counts as edited.
    SetEditMark(1);
}

void Form1::BlockWrite_Click() {
    if (!confirm(QStringLiteral("Write data to camera ?"), QStringLiteral("Data write")))
        return;
    // Main, Sub1 and Sub2 settings together make up the full set, handed to the link in this
    // order. The note below says queued, not received.
    SendMainSettings(s_.link, s_.table, s_.CurCam);
    SendSub1Settings(s_.link, s_.table, s_.CurCam);
    SendSub2Settings(s_.link, s_.table, s_.CurCam);
    noteDone(s_.rules().cameraSelection
                 ? tr("Write: every setting queued for camera %1").arg(s_.CurCam)
                 : tr("Write: every setting queued for the camera"));
}

void Form1::MemorySet_Click() {
    if (!confirm(QStringLiteral("Set data to EEPROM ?"), QStringLiteral("Data set")))
        return;
    s_.link.QueueStoreCommand();
    noteDone(s_.rules().cameraSelection
                 ? tr("Set: store in EEPROM queued for camera %1").arg(s_.CurCam)
                 : tr("Set: store in EEPROM queued for the camera"));
}

void Form1::Setup_Click() {
    // Showing alone does not bring forward a window that is already open behind others, hence the
    // two calls after it.
    form6->show();
    form6->raise();
    form6->activateWindow();
}

void Form1::showPreferences() {
    preferencesDialog->open();
}

void Form1::Help_Click() {
    s_.prompter().MsgBox(QStringLiteral("Orvex control\rVersion 0.05"), Prompter::Information,
                         AppTitle());
    // The manual window is made at the first request and kept. Later requests show the same one
    // again, and this window owns it as its parent.
    if (!manualWindow)
        manualWindow = new ManualWindow(this);
    manualWindow->show();
    manualWindow->raise();
    manualWindow->activateWindow();
}

}  // namespace orvex::ui
