// The menu bar: operations on the whole setting set, each confirmed first.
#include <QGroupBox>

#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "app/Version.h"
#include "detail/ManualWindow.h"
#include "detail/PreferencesDialog.h"
#include "detail/SetupDialog.h"
#include "main/MainWindow.h"
#include "model/DataFile.h"
#include "widgets/Design.h"

namespace orvex::ui {

bool MainWindow::confirm(const QString& text, const QString& title) {
    return s_.prompter().MsgBox(text, Prompter::Question, title) == Prompter::Ok;
}

bool MainWindow::saveScenesFirst(const QString& title) {
    // Asked before the designed question, only when there is something to lose.
    if (!s_.scenesUnsaved())
        return true;
    const Prompter::Answer answer = s_.prompter().MsgBox(
        tr("Scenes were stored since the last File, Save and are not in %1 yet.\n"
           "Save them to %1 first?")
            .arg(DataFileName()),
        Prompter::SaveQuestion, title);
    if (answer == Prompter::Cancel)
        return false;
    if (answer == Prompter::No)
        return true;
    // A save that failed has said why; nothing goes on then.
    if (!s_.SaveDataFile())
        return false;
    noteDone(tr("Save: the scenes saved in %1").arg(DataFileName()));
    return true;
}

void MainWindow::loadFile() {
    if (!saveScenesFirst(QStringLiteral("File load")))
        return;
    if (!confirm(QStringLiteral("Load file ?"), QStringLiteral("File load")))
        return;
    // A file that could not be read has been reported; refreshing now would throw away the
    // unstored edits of the working set for nothing.
    const HistoryStep step(history_, tr("Load file"), true);
    if (!s_.LoadDataFile())
        return;
    ShowCamIds();
    refreshAndAnnounce(Origin::File);
}

void MainWindow::saveFile() {
    if (!confirm(QStringLiteral("Save file ?"), QStringLiteral("File save")))
        return;
    if (s_.SaveDataFile())
        noteDone(tr("Save: the scenes saved in %1").arg(DataFileName()));
}

void MainWindow::readFromCamera() {
    if (!confirm(QStringLiteral("Read data from camera ?"), QStringLiteral("Data read")))
        return;
    ReadAllSettings(s_);
    SetEditMark(1);
}

void MainWindow::writeToCamera() {
    if (!confirm(QStringLiteral("Write data to camera ?"), QStringLiteral("Data write")))
        return;
    if (WriteAllSettings(s_, Origin::Operator))
        return;
    // The block's progress says it from here on.
    if (s_.blocks.running())
        return;
    noteDone(s_.rules().cameraSelection
                 ? tr("Write: every setting queued for camera %1").arg(s_.currentCamera)
                 : tr("Write: every setting queued for the camera"));
}

void MainWindow::storeInCamera() {
    if (!confirm(QStringLiteral("Set data to EEPROM ?"), QStringLiteral("Data set")))
        return;
    StoreSettingsInCamera(s_);
    noteDone(s_.rules().cameraSelection
                 ? tr("Set: store in EEPROM queued for camera %1").arg(s_.currentCamera)
                 : tr("Set: store in EEPROM queued for the camera"));
}

void MainWindow::showSetup() {
    bringToFront(setupDialog());
}

void MainWindow::showPreferences() {
    preferencesDialog()->open();
}

void MainWindow::showHelp() {
    s_.prompter().MsgBox(QStringLiteral("Orvex control\rVersion ") + QString::fromLatin1(kVersion),
                         Prompter::Information, AppTitle());
    if (!manualWindow_)
        manualWindow_ = new ManualWindow(this);
    bringToFront(manualWindow_);
}

}  // namespace orvex::ui
