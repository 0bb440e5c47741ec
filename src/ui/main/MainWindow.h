#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "app/PanelActions.h"
#include "link/Link.h"
#include "model/ParamTable.h"
#include "widgets/ControlArray.h"
#include "widgets/ControlBindings.h"
#include "widgets/SSRibbon.h"

class QAction;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

namespace orvex {
class CameraComparison;
class ParameterHistory;
class Session;
}  // namespace orvex

namespace orvex::ui {

class CompareWindow;
class MatchCamerasDialog;
class LensWindow;
class StoreSceneDialog;
class ProcessWindow;
class SetupDialog;
class MessageWindow;
class ManualWindow;
class PreferencesDialog;
class MonitorWindow;
class TrafficWindow;
class SpinButton;
class StatusNotes;
class TallyLamps;
class AnsweringMarks;
class LinkBoxWindows;
class BlockStatus;
class Shortcuts;
class ControlTips;
class FramePacing;

// The main window: the operator's console and the owner of every other window. Its parameter
// controls are bound to the parameter service (MainWindowBindings); what remains here are the
// routines and rules of the window and the commands of its buttons and menus.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The detail windows and dialogs are made with this window, or (the program) in the turn
    // after its first paint, so that the panel is on the screen sooner. Either way each is made
    // once, filled from the table as it is made, and only hidden afterwards; asked for before
    // then, it is made at once.
    enum class DetailWindows { WithMainWindow, AfterFirstPaint };
    explicit MainWindow(Session& session, QWidget* parent = nullptr,
                        DetailWindows detail = DetailWindows::WithMainWindow);
    ~MainWindow() override;

    // Start-up: the monitors, then the session's start-up, which has every window filled
    // before the port opens.
    void start();
    void ShowCondition();
    // The session's part (the current camera, wait timers), then this window's.
    void ApplyControlMode();
    // Asks first; true when the panel was shut down.
    bool exitPanel();
    // What ends the program once exitPanel has shut the link down (quits the application).
    std::function<void()> onExit;

    // The camera number of the multi-camera unit: another camera refreshes every window.
    void chooseCamera(int number);
    void showLensWindow();
    void showProcessWindow();
    void SetEditMark(int n);
    void ApplyCamMode(int m);

    // While the panel fills its controls, their changes neither store nor send.
    FillGuard& fillGuard() { return fill_; }
    bool sending() const { return fill_.sending(); }

    // Refresh from the table.
    void RefreshAll();
    // The same, announcing every parameter with origin (a loaded file, another camera).
    void refreshAndAnnounce(Origin origin);
    // A table replaced from outside the windows (another camera, a loaded file): the camera
    // IDs shown and only the current one lit, then the same refresh.
    void showReplacedTable(Origin origin);
    void RefreshMain();
    void ShowCamIds();
    void showCameraId(int cam);

    // Automatic set-up.
    void startAutoWhite();
    void startAutoBlack();
    void startAutoShading();
    // The camera's result, as the session reports it.
    void showAutoResult(const AutoSetupAnswer& answer);
    // Every text the message window's second line can show for the automatic set-up.
    static QStringList autoMessageTexts();

    // Scene memory. A scene button recalls with the fade time beside the buttons: 0 jumps as
    // designed, anything else fades.
    void recallScene(int scene);
    // Fades the current camera to scene over ms (the fade time when 0, or kDefaultFadeMs when
    // that is 0 too): Ctrl+Shift+1...4.
    void fadeToScene(int scene, int ms = 0);
    // The scene button of the scene in use pressed again (after a held recall or fade).
    void pressChosenScene();
    static constexpr int kDefaultFadeMs = 2000;
    // The fade time of the scene buttons in milliseconds; 0 for the jump.
    int fadeTimeMs() const;
    QDoubleSpinBox* fadeTime() const { return fadeTimeField; }
    // Camera, Match cameras...: another camera's look copied (multi-camera mode).
    void matchCameras();
    MatchCamerasDialog* matchDialog() const { return matchDialog_; }
    void clearScene();
    void openStoreDialog();
    void presetScene();

    // Menus.
    void loadFile();
    void saveFile();
    void readFromCamera();
    void writeToCamera();
    void storeInCamera();
    void showSetup();
    void showHelp();
    void showPreferences();
    // Reads the camera into a copy and lists where panel and camera differ.
    void compareWithCamera();

    // The operator's adjustments, per camera, for Edit, Undo and Redo.
    ParameterHistory* history() const { return history_; }
    CameraComparison* comparison() const { return comparison_; }
    CompareWindow* compareWindow() const { return compareWindow_; }

    Session& session() { return s_; }

    // The other windows, only hidden, never destroyed. The monitors are made with this one; the
    // rest as DetailWindows says, or here when asked for first.
    LensWindow* lensWindow() const { return made(lensWindow_); }
    StoreSceneDialog* storeDialog() const { return made(storeDialog_); }
    ProcessWindow* processWindow() const { return made(processWindow_); }
    MonitorWindow* sendMonitor() const { return sendMonitor_; }
    SetupDialog* setupDialog() const { return made(setupDialog_); }
    MessageWindow* messageWindow() const { return made(messageWindow_); }
    MonitorWindow* receiveMonitor() const { return receiveMonitor_; }
    PreferencesDialog* preferencesDialog() const { return made(preferencesDialog_); }
    TrafficWindow* trafficWindow() const { return made(trafficWindow_); }
    bool hasDetailWindows() const { return lensWindow_ != nullptr; }
    // Calls then now when they are made, else once they are (while context lives).
    void withDetailWindows(QObject* context, std::function<void()> then);
    // The status line under the designed window.
    StatusNotes* statusNotes() const { return statusNotes_; }
    // A running Read, Write, scene or PRESET on the status line, with its Cancel.
    BlockStatus* blockStatus() const { return blockStatus_; }
    // The keyboard shortcuts of the scenes and the menus.
    Shortcuts* shortcuts() const { return shortcuts_; }
    // The tooltips of this window, the detail windows and the dialogs, one set per window.
    const QList<ControlTips*>& controlTips() const { return controlTips_; }
    // The manual Help opens after its box; made on first use.
    ManualWindow* manualWindow() const { return manualWindow_; }
    // The tally lamps on the camera buttons and the status line.
    TallyLamps* tallyLamps() const { return tallyLamps_; }
    AnsweringMarks* answeringMarks() const { return answeringMarks_; }
    LinkBoxWindows* linkBoxWindows() const { return linkBoxWindows_; }

signals:
    // The detail windows and dialogs have just been made (once).
    void detailWindowsMade();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename W>
    W* made(W* const& window) const {
        if (!window)
            const_cast<MainWindow*>(this)->makeDetailWindows();
        return window;
    }
    // Makes the detail windows and dialogs, filled as the table and the panel's state are now;
    // nothing they show on the way is sent.
    void makeDetailWindows();
    // The tooltips of these windows, one set per window.
    void addTooltips(const QList<QWidget*>& windows);
    void buildControls();
    void buildMenus();
    void buildSafety();
    void showUnconfirmed();
    void cameraChosen();
    void showTable();
    void connectHandlers();
    void buildShortcuts();
    void connectSceneFades();
    void showFadeTime();
    void buildTooltips();
    void afterShown(const Binding& row, Origin origin);
    // The control mode's enable rules in the windows.
    void showControlMode();
    // The first fill of every window, once the start-up has loaded the defaults.
    void showInitialValues();
    qint16& w(Scene entry);
    void showAuto(AutoSetup which);
    // "doing" in the message window for the set-up whose request (by its address) was queued.
    void showAutoDoing(quint8 operation);
    // The set-up's frame, so that its failure on the line reaches the status line.
    void watchAutoFrame(const QString& title, const QByteArray& frame);
    bool confirm(const QString& text, const QString& title);
    // Before Exit and File, Load: scenes stored since the last save are offered to be saved.
    // False when the operator stopped (or the save failed): nothing is to go on.
    bool saveScenesFirst(const QString& title);
    // The chosen camera's button pressed and its number and ID on the status line.
    void markChosenCamera();
    // "what at 18:22:05" on the status line for a few seconds.
    void noteDone(const QString& what);
    // The tally lamps and the on-air guard's key and words.
    void followTally();
    // The link's boxes on screen, and the cameras that stopped answering.
    void followDeadCameras();

    Session& s_;
    FramePacing* pacing_ = nullptr;  // the application's, shared by every window
    FillGuard fill_;
    ControlBindings* bindings_ = nullptr;
    bool ended_ = false;

    // The controls the window's rules and commands reach; each has its design name as its
    // object name, and the bound ones are found by it.
    QGroupBox *cameraNumberFrame, *shutterFrame, *whiteBalanceFrame, *irisModeFrame, *agcFrame,
        *paintFrame, *gainSwitchFrame;
    OptionArray<SSRibbon> whiteBalanceGroup{this}, colourTemperatureGroup{this},
        cameraModeGroup{this}, shutterGroup{this}, contrastGroup{this}, outputGroup{this},
        detailGroup{this}, irisModeGroup{this}, agcGroup{this}, gainSwitchGroup{this},
        sceneGroup{this};
    ControlArray<QPushButton> cameraButtons;
    ControlArray<QLabel> cameraIdLabels;
    QLabel *redGainLabel, *blueGainLabel, *redBlackLabel, *blueBlackLabel;
    QLabel *editMarkLabel, *conditionLabel;
    QPushButton *lensWindowButton, *processWindowButton, *autoWhiteButton, *autoShadingButton,
        *autoBlackButton, *presetButton, *clearButton, *storeButton;
    QMenu *fileMenu, *cameraMenu;
    QAction *loadItem, *saveItem, *exitItem, *readItem, *writeItem, *setItem, *setupItem, *helpItem;
    QAction* preferencesItem;
    QMenu* editMenu;
    QAction *undoItem, *redoItem, *compareItem, *matchItem;
    QDoubleSpinBox* fadeTimeField;
    MatchCamerasDialog* matchDialog_ = nullptr;
    ParameterHistory* history_ = nullptr;
    CameraComparison* comparison_ = nullptr;
    CompareWindow* compareWindow_ = nullptr;
    QAction* trafficItem;

    LensWindow* lensWindow_ = nullptr;
    StoreSceneDialog* storeDialog_ = nullptr;
    ProcessWindow* processWindow_ = nullptr;
    MonitorWindow* sendMonitor_;
    SetupDialog* setupDialog_ = nullptr;
    MessageWindow* messageWindow_ = nullptr;
    MonitorWindow* receiveMonitor_;
    PreferencesDialog* preferencesDialog_ = nullptr;
    TrafficWindow* trafficWindow_ = nullptr;
    bool initialValuesShown_ = false;
    bool detailWindowsDone_ = false;
    // Made after the first paint, they are there at the latest this long after construction.
    static constexpr int kDetailWindowsLatestMs = 1000;
    StatusNotes* statusNotes_;
    BlockStatus* blockStatus_;
    Shortcuts* shortcuts_ = nullptr;
    QList<ControlTips*> controlTips_;
    ManualWindow* manualWindow_ = nullptr;
    TallyLamps* tallyLamps_ = nullptr;
    AnsweringMarks* answeringMarks_ = nullptr;
    LinkBoxWindows* linkBoxWindows_ = nullptr;
    QString autoTitle_;
    QByteArray autoFrame_;
    bool autoAwaited_ = false;
    QMetaObject::Connection autoWatch_;
};

}  // namespace orvex::ui
