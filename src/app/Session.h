#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/AnswerRouter.h"
#include "app/BlockOperations.h"
#include "app/CameraAnswering.h"
#include "app/ConfirmedState.h"
#include "app/ControlMode.h"
#include "app/FadeEngine.h"
#include "app/LinkBoxes.h"
#include "app/OnAirGuard.h"
#include "app/ParameterService.h"
#include "app/Preferences.h"
#include "app/RunOverrides.h"
#include "app/SendGap.h"
#include "app/tally/TallyService.h"
#include "link/Link.h"
#include "link/PortControl.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"
#include "model/DataFile.h"
#include "model/ParamTable.h"
#include "model/Settings.h"

namespace orvex {

// Everything one run of the panel shares: the settings, the parameter table, the current
// camera, the link with its queue, the port and the prompter. Tests make a fresh one.
class Session : public QObject {
    Q_OBJECT
public:
    // Files are read and written in workDir (the working directory when empty).
    Session(std::unique_ptr<SerialPort> port, std::unique_ptr<Prompter> prompter,
            QString workDir = QString());
    ~Session() override;

    // The start-up: removes what interrupted saves left, reads the settings, sets the table to
    // its defaults and applies the control mode; emits defaultsLoaded() for the windows to show
    // all that, then opens the port and starts the link.
    void start();
    // Takes new settings into force with a port restart: the link stops and the port closes,
    // the settings are stored (settingsChanged()), written to the settings file and their
    // control mode applied (settingsApplied()), then the port opens and the link runs again.
    void applySettings(const Settings& next);
    // The current camera and the wait timers as the control mode wants them.
    void applyControlMode();

    Prompter& prompter() { return *prompter_; }
    SerialPort& port() { return *port_; }
    QString filePath(const QString& name) const;

    // Removes the temporary files that interrupted saves of ORVX.INI and ORVX.DAT left behind.
    void removeSaveLeftovers();

    // Settings file. A missing file leaves the defaults in force, silently.
    void ReadSettings();
    // Writes the four lines atomically; a failure is reported and the old file stays whole.
    bool WriteSettings();

    // Data file. Save writes atomically: a failure is reported and the previous file stays
    // whole. Load of a missing or unreadable file is reported and leaves the table untouched;
    // numbers outside their entries' ranges are not taken, and one message lists them. The
    // operator's load goes through the on-air guard first (a remote one: see PanelBackend).
    bool SaveDataFile();
    bool LoadDataFile();
    // Scenes stored (or loaded from elsewhere) since the data file was last saved or loaded:
    // Exit and File, Load would lose them.
    bool scenesUnsaved() const { return !SameStoredScenes(table, savedScenes_); }
    // The same without a box, for remote requests: the text the box would show, empty on
    // success. Values a load did not take are listed in *refusedNote (the load succeeds).
    QString saveDataFileQuietly();
    QString loadDataFileQuietly(QString* refusedNote = nullptr,
                                QList<RefusedValue>* refused = nullptr);

    ControlModeRules rules() const { return RulesFor(settings.mode); }
    // The current camera is the chosen camera in the multi-camera mode and 0 otherwise.
    void applyCurrentCameraRule();
    FrameTarget frameTarget() const;

    // The status line: the four settings, and a word when the link is offline ("OFFLINE") or
    // the current camera is not answering ("NO REPLY", short enough for the label).
    QString conditionLine() const;
    bool offline() const { return !port_->isOpen(); }

    void OpenPort();
    void ClosePort();
    // One attempt to bring a lost or never-opened port back, with the same settings.
    bool tryReopen();

    // The user's own preferences (QSettings), loaded by the composition root or a test: those
    // in force, which are the stored ones with this run's overrides laid over them.
    const Preferences& preferences() const { return preferences_; }
    // As stored: what the preferences window shows and writes back.
    const Preferences& storedPreferences() const { return stored_; }
    // Takes the stored preferences; the ones in force follow, with this run's overrides.
    // Emits preferencesChanged() when those in force differ.
    void setPreferences(const Preferences& stored);
    // The command line's changes for this run, never stored.
    const RunOverrides& runOverrides() const { return overrides_; }
    void setRunOverrides(const RunOverrides& overrides);

    Settings settings = Settings::defaults();
    ParamTable table;
    int currentCamera = 0;

    Link link;
    PortControl portControl;
    // Every change of a parameter of the current camera goes through it.
    ParameterService parameters{*this};
    // The block operations (Read, Write, a scene or PRESET sent whole) the operator follows
    // and may cancel.
    BlockOperations blocks{link};
    // The link's boxes now open: they inform, the line goes on.
    LinkBoxes linkBoxes;
    // Which cameras have stopped answering.
    CameraAnswering answering;
    // Where the camera's answers go: the table, or a compare's copy.
    AnswerRouter answers{*this};
    // Whether the camera holds what the panel shows, per parameter and camera.
    ConfirmedState confirmed{*this};
    // Which camera the vision mixer has on air, as the preferences' tally listener hears it.
    TallyService tally;
    // What may not be done by a slip to the camera on air.
    OnAirGuard onAir{*this};
    // Scene fades and copies of a camera's look, moving values over time through the parameter
    // service at the pace of the line.
    FadeEngine fades{*this};

    // Reads every register of the current camera back into the table (Camera, Read, and the
    // automatic read of the preferences). Nothing in the 1-way mode: nothing comes back.
    bool readCamera();
    // The operator chose another camera: read it when the preferences say so.
    void cameraSelected();

    // The link's timers; their design names are Timer1, Timer2 and Timer3. The tick (40 ms)
    // runs in every mode: in the 1-way mode and when paced by the tick it reads, handles and
    // sends; otherwise bytes are taken as they arrive, frames go out on completion, and the
    // tick only keeps the time rules. The ACK timer (100 ms) counts the acknowledgement wait
    // and the answer timer (500 ms) the answer wait, in the 2-way modes only.
    QTimer tickTimer, ackTimer, answerTimer;
    // The tick on: the link runs. Off: nothing is read or sent until it is started again
    // (tests step the link themselves then).
    void startLink();
    void stopLink();
    // The ACK and answer timers as the control mode wants them.
    void applyModeTimers();
    // All three off, for good.
    void shutDownLink();
    // True when frames go out on completion and bytes are read as they arrive.
    bool sendsOnCompletion() const;

    // What tells the windows and the other observers of a step on the line: run at once, or,
    // while the next frame waits for the quiet gap after the reply just taken, right after that
    // frame went out. The next frame is on the line before anybody is told of the exchange it
    // follows; what they are told, and its order, stays the same.
    void afterSend(std::function<void()> tell);

    // Interval of the reopen attempts while the port is offline.
    static constexpr int kReopenMs = 1000;

signals:
    // The link went offline or came back: the status line should be shown again.
    void linkStateChanged();
    // A camera stopped answering or answers again (see answering).
    void answeringChanged(int camera, bool answers);
    // New preferences are in force (pacing, network line...).
    void preferencesChanged();
    // Every step of every exchange on the line, as the link reports it.
    void linkExchange(const orvex::LinkExchange& step);
    // Every frame as it goes on the line, and every chunk of bytes as it is read.
    void frameSent(const QByteArray& frame);
    void bytesReceived(const QByteArray& bytes);
    // At start-up, before the port opens: the settings are read, the table is at its defaults
    // and the control mode is applied.
    void defaultsLoaded();
    // While settings are applied: the new ones are in force, not yet written.
    void settingsChanged();
    // While settings are applied: written and their control mode applied; the port opens next.
    void settingsApplied();
    // A block read of camera was queued: its values will be the camera's own.
    void cameraReadQueued(int camera);
    // A data file was loaded into the table.
    void dataFileLoaded();
    // The camera answered an automatic set-up.
    void autoSetupAnswered(const orvex::AutoSetupAnswer& answer);
    // An automatic set-up was asked of the camera, from a window or a remote client; its
    // request's address in group 40h (10h white, 20h black, 30h shading).
    void autoSetupRequested(quint8 operation);

private:
    void onPortLost();
    void onPortOpened();
    void reportLost();
    void reportFault();
    void updateReopenTimer();
    void onTick();
    void onBytesArrived();
    // Sends the head frame after the gap, once the handshake allows it.
    void proceed();
    void sendIfDue();

    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<Prompter> prompter_;
    QString workDir_;
    QTimer reopenTimer_;
    // Tells what waited for the send (see afterSend).
    void tellUntold();
    SendGap sendGap_{[this] { sendIfDue(); }};
    bool holding_ = false;
    QList<std::function<void()>> untold_;
    // Wakes the link when a quiet guard ends or a held-back reply is due for its decision.
    QTimer settle_;
    bool linkRunning_ = false;
    bool closedOnPurpose_ = true;
    bool wasOnline_ = false;
    bool heldElsewhereShown_ = false;
    Preferences preferences_;
    Preferences stored_;
    // The table as the data file last held it (saved or loaded), or as the start left it.
    ParamTable savedScenes_;
    RunOverrides overrides_;
};

}  // namespace orvex
