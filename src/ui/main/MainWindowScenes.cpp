// Scene memory: four stored scenes per camera beside the working set the window edits. A scene
// taken into the working set is announced, so listeners of the parameter service follow it.
// A scene is recalled with the designed jump or, with a fade time, faded to; another camera's
// look is copied with Match cameras.
#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>

#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "detail/MatchCamerasDialog.h"
#include "detail/PreferencesDialog.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"
#include "main/Shortcuts.h"
#include "widgets/Design.h"

namespace orvex::ui {

void MainWindow::recallScene(int scene) {
    if (!sending())
        return;  // pressed by a refresh
    if (fadeTimeMs() > 0) {
        fadeToScene(scene);
        return;
    }
    const HistoryStep step(history_, tr("Scene %1").arg(scene));
    if (RecallScene(s_, scene, Origin::Operator)) {
        pressChosenScene();  // held on air
        return;
    }
    RefreshMain();
    SetEditMark(0);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::clearScene() {
    const HistoryStep step(history_, tr("Clear"));
    if (ClearScene(s_, Origin::Operator))
        return;
    RefreshMain();
    SetEditMark(0);
    s_.parameters.announceAll(Origin::Refresh);
}

void MainWindow::openStoreDialog() {
    const int scene = s_.table.chosenScenes[s_.currentCamera];
    s_.table.storeScene = static_cast<qint16>(IsSceneSlot(scene) ? scene : 1);
    storeDialog()->showScene(s_.table.storeScene);
    bringToFront(storeDialog());
}

void MainWindow::presetScene() {
    const HistoryStep step(history_, tr("Preset"));
    if (PresetScene(s_, Origin::Operator))
        return;
    RefreshMain();
    SetEditMark(1);
    s_.parameters.announceAll(Origin::Refresh);
}

int MainWindow::fadeTimeMs() const {
    return SceneFadeMs(qRound(fadeTimeField->value() * 1000));
}

void MainWindow::fadeToScene(int scene, int ms) {
    if (ms <= 0)
        ms = fadeTimeMs() > 0 ? fadeTimeMs() : kDefaultFadeMs;
    // The fade is one step of the history by itself; the scene button follows its start.
    if (FadeToScene(s_, scene, ms, Origin::Operator) == 0)
        pressChosenScene();  // held on air, or not started
}

void MainWindow::pressChosenScene() {
    const FillGuard::Scope filling = fill_.fill();
    if (IsSceneSlot(s_.table.chosenScenes[s_.currentCamera]))
        sceneGroup.select(s_.table.chosenScenes[s_.currentCamera]);
}

void MainWindow::showFadeTime() {
    if (fadeTimeMs() == s_.preferences().sceneFadeMs)
        return;  // not while the operator types it
    const QSignalBlocker quiet(fadeTimeField);
    fadeTimeField->setValue(s_.preferences().sceneFadeMs / 1000.0);
}

void MainWindow::connectSceneFades() {
    const char* names[] = {"fadeShortcut(1)", "fadeShortcut(2)", "fadeShortcut(3)",
                           "fadeShortcut(4)"};
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (int n = 1; n <= 4; ++n) {
        shortcuts_->add(names[n - 1], tr("Fade to scene %1").arg(n),
                        Qt::CTRL | Qt::SHIFT | digits[n - 1], [this, n] {
                            if (!sceneGroup(n) || !sceneGroup(n)->isEnabled())
                                return;
                            // These keys hold Shift: it is no override of the on-air guard.
                            const OnAirGuard::ShiftIsItsKey keys(
                                s_.onAir, tr("Hold Shift and press the scene button, with a "
                                             "fade time set, to override."));
                            fadeToScene(n);
                        });
    }
    // A fade started anywhere (a shortcut, a remote client) presses its scene's button.
    connect(&s_.fades, &FadeEngine::sceneChosen, this, [this](int camera, int scene) {
        if (camera != s_.currentCamera)
            return;
        const FillGuard::Scope filling = fill_.fill();
        sceneGroup.select(scene);
    });
    // The time is the operator's own preference: kept in the user's configuration.
    connect(fadeTimeField, &QDoubleSpinBox::valueChanged, this, [this] {
        Preferences now = s_.preferences();
        now.sceneFadeMs = fadeTimeMs();
        s_.setPreferences(now);
    });
    connect(fadeTimeField, &QDoubleSpinBox::editingFinished, this, [this] {
        // Only the fade time is stored: what holds for this run alone stays this run's.
        Preferences stored = Preferences::load(preferencesDialog()->storeFile);
        if (stored.sceneFadeMs == fadeTimeMs())
            return;
        stored.sceneFadeMs = fadeTimeMs();
        QString why;
        if (!stored.save(preferencesDialog()->storeFile, &why))
            s_.prompter().MsgBox(QStringLiteral("The fade time could not be saved; it holds "
                                                "until the panel ends.\n") +
                                     why,
                                 Prompter::Exclamation, AppTitle());
    });
    connect(&s_, &Session::preferencesChanged, this, &MainWindow::showFadeTime);
    showFadeTime();

    matchItem = new QAction(tr("&Match cameras..."), cameraMenu);
    matchItem->setObjectName(QStringLiteral("matchItem"));
    cameraMenu->insertAction(writeItem, matchItem);
    connect(matchItem, &QAction::triggered, this, &MainWindow::matchCameras);
}

void MainWindow::matchCameras() {
    if (!matchDialog_)
        matchDialog_ = new MatchCamerasDialog(s_, this);
    matchDialog_->open(s_.currentCamera);
}

}  // namespace orvex::ui
