#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>

#include "app/Confirmation.h"
#include "app/ParameterService.h"
#include "app/tally/TallyLamp.h"
#include "model/ParameterCatalogue.h"

namespace orvex::api {

// What the control API needs from the panel, and nothing more. The servers translate requests
// into these calls and the signals into messages; the panel's parameter service implements it,
// tests use a fake. Everything runs on the panel's one thread.

// Table positions: 0 is the camera of the single-camera modes, 1-8 the multi-camera numbers.
constexpr int kCameraCount = 9;

// The panel's own kinds, origins and values.
using ParameterKind = orvex::ParameterKind;
using Origin = orvex::Origin;
// Number, Choice (the member's value) and OnOff (0 or 1) carry an int, Text a string.
using Value = orvex::ParameterValue;

struct ChoiceMember {
    QString name;   // stable, lower case: "auto", "3200k"
    int value = 0;  // the value the table stores (gaps allowed)
    QString caption;         // the button's word: "AUTO", "1 TRIG"
    bool available = true;   // can be chosen now (AES only with a DC lens)

    bool operator==(const ChoiceMember& o) const {
        return name == o.name && value == o.value && caption == o.caption &&
               available == o.available;
    }
};

// A parameter as it stands now: its limits and whether it is taken depend on the others (the
// gains bound each other, the AGC mode puts one gain in use, the television system sets the
// gate's bounds), so the catalogue is read again whenever the backend says it changed.
struct ParameterInfo {
    QString name;  // stable dotted name: "paint.red_gain", "id.title"
    ParameterKind kind = ParameterKind::Number;
    int minimum = 0;  // Number: the limits in force now, inclusive
    int maximum = 0;
    // Number: the widest range it ever takes. Requests are checked against it; the panel
    // judges the limits of the moment by the state the whole request leaves (gain.max and
    // gain.high set together).
    int lowest = 0;
    int highest = 0;
    QList<int> skipped;           // Number: values inside the range it never takes
    QString form;                 // Number: how the window shows it: "plain", "plus_one", "db",
                                  // "lock_scan"
    QString unit;                 // "dB"; empty where the shown text says it or there is none
    QList<ChoiceMember> members;  // Choice
    int maxLength = 0;            // Text: characters
    bool scene = false;           // a scene parameter (the working copy) rather than a camera one
    bool available = true;        // taken now (control mode, camera mode, AGC, lens...)
    QString description;          // one line for the documentation

    bool operator==(const ParameterInfo& o) const {
        return name == o.name && kind == o.kind && minimum == o.minimum && maximum == o.maximum &&
               lowest == o.lowest && highest == o.highest &&
               skipped == o.skipped && form == o.form && unit == o.unit &&
               members == o.members && maxLength == o.maxLength &&
               scene == o.scene && available == o.available && description == o.description;
    }
    bool operator!=(const ParameterInfo& o) const { return !(*this == o); }
};

// One camera position the panel drives now.
struct CameraInfo {
    int camera = 0;  // the table position: 0 single-camera, 1-8 multi-camera
    QString id;      // the multi-camera unit's three-character ID; empty otherwise
};

// What a client learns first: whom it talks to and what it drives.
struct PanelInfo {
    QString version;      // the panel's
    QString controlMode;  // "one_way", "two_way", "multi_camera"
    QString system;       // television system: "NTSC", "PAL"
    QList<CameraInfo> cameras;
    int currentCamera = 0;
};

// Wire names of the codes are in ErrorCodeName().
enum class ErrorCode {
    Malformed,         // not JSON, not an object, a field of the wrong shape
    UnknownOperation,  // "op" names nothing
    UnknownParameter,
    WrongType,     // a string for a number, 2.5 for an integer...
    OutOfRange,    // rejected, never clamped
    NotAvailable,  // not in this control mode, or not now
    NotAllowed,    // this client's level does not allow it, or it has not authenticated
    NotConfirmed,  // a bulk operation without "confirm": true
    TooLarge,
    TooFast,
    TooManyClients,
    Failed,  // the panel tried and could not (a file not written...)
    OnAir,   // the camera is on air and the request would disturb the picture; "force" overrides
};

struct Failure {
    ErrorCode code = ErrorCode::Failed;
    QString message;  // for a person: what and why
};

// nullopt is success.
using Outcome = std::optional<Failure>;

enum class Operation {
    CameraSelect,  // make the request's camera the current one (multi-camera mode)
    SceneRecall,   // load scene 1-4 into the working copy and send it
    SceneStore,    // store the working copy into scene 1-4
    SceneClear,    // discard edits: reload the current scene
    ScenePreset,   // the factory preset into the working copy
    AutoWhite,
    AutoBlack,
    AutoShading,
    BlockRead,    // read every register from the camera into the table
    BlockWrite,   // write the whole table to the camera
    EepromStore,  // make the camera store its settings
    FileSave,     // the data file
    FileLoad,
    CameraCopy,  // another camera's look copied to cameras of the multi-camera unit (copy())
    BlockCancel,  // the rest of running block operations: all, a camera's, or a box's
};

// How far an operation is: AUTO WHITE "doing" and its result, a block read's progress and
// end.
struct OperationEvent {
    enum Stage { Doing, Progress, Done, Failed, Cancelled };
    Operation operation = Operation::BlockRead;
    int camera = 0;
    int scene = 0;  // scene.recall's scene
    Stage stage = Doing;
    int done = 0;    // frames through, of total
    int total = 0;
    int failed = 0;  // frames the camera never took ("No Acknowledge", "No Answer")
    QString text;    // the result in the panel's words ("OK : COLOR TEMP.=3200K")
};

struct OperationRequest {
    Operation operation = Operation::BlockRead;
    int camera = 0;
    int scene = 0;  // 1-4 for SceneRecall and SceneStore, 0 otherwise
    bool force = false;  // past the on-air guard
    int box = 0;         // BlockCancel: the block this open link box offers to cancel
};

// camera.copy: the groups of settings of camera from copied to the cameras in to, at once or
// as a fade of fadeSeconds (0.1 to 60).
struct CopyRequest {
    int from = 0;
    QList<int> to;
    QStringList groups;  // the groups' names; none: every group
    double fadeSeconds = 0;
    bool confirmed = false;  // false: only the differences, nothing sent
    bool force = false;      // past the on-air guard
};

// One target camera of camera.copy: what differs (the target's value now and the copied
// one), and once confirmed what was sent, refused, and the fade that sends it.
struct CopyTarget {
    int camera = 0;
    QList<std::pair<QString, std::pair<Value, Value>>> differences;
    QStringList sent;
    QMap<QString, Failure> refused;
    int fade = 0;
};

// How far a fade is, for the fade pushes: state "running", "done" (every value reached) or
// "stopped" (Esc, Cancel, another recall, a move of a fading control).
struct FadeNote {
    int fade = 0;
    int camera = 0;
    int scene = 0;  // the scene faded to, 0 for a copy
    int from = 0;   // the camera copied, 0 for a scene
    int progress = 0;
    QString state;
};

// A box of the link open on the panel ("No Acknowledge", "No Answer"): why nothing moves.
struct LinkBoxInfo {
    int id = 0;        // block.cancel's "box"
    QString text;      // the fixed text
    QString title;
    int count = 1;     // how often it happened while open
    int camera = -1;   // the camera of the frame it is about; -1 for the line itself
    QString cancels;   // the operation whose rest block.cancel with this box stops; empty none
    QDateTime since;   // opened (UTC)
    QDateTime last;    // the latest time it happened

    bool operator==(const LinkBoxInfo& o) const {
        return id == o.id && text == o.text && title == o.title && count == o.count &&
               camera == o.camera && cancels == o.cancels && since == o.since && last == o.last;
    }
};

// A camera that stopped answering, until it answers again.
struct SilentCamera {
    int camera = 0;
    QDateTime since;  // UTC
    QString reason;   // "No Acknowledge" or "No Answer"

    bool operator==(const SilentCamera& o) const {
        return camera == o.camera && since == o.since && reason == o.reason;
    }
};

struct LinkState {
    bool online = false;      // false: the panel shows OFFLINE
    int queueLength = 0;      // frames waiting
    QDateTime lastTimeout;    // invalid when none yet
    QString lastTimeoutText;  // "No Acknowledge" or "No Answer"
    QString reason;           // while offline: the line and why it is down, when known
    QList<LinkBoxInfo> boxes;          // open on the panel, oldest first
    QList<SilentCamera> notAnswering;  // in camera order

    bool operator==(const LinkState& o) const {
        return online == o.online && queueLength == o.queueLength && lastTimeout == o.lastTimeout &&
               lastTimeoutText == o.lastTimeoutText && reason == o.reason && boxes == o.boxes &&
               notAnswering == o.notAnswering;
    }
    bool operator!=(const LinkState& o) const { return !(*this == o); }
};

// Whether the camera holds the panel's value of a parameter: the panel's confirmed state.
using Confirmation = orvex::Confirmation;

struct ParameterState {
    Confirmation state = Confirmation::Unknown;
    QDateTime since;  // when it entered this state (UTC)
    QString reason;   // for a person: "acknowledged", "No Acknowledge", "queued"...

    bool operator==(const ParameterState& o) const {
        return state == o.state && since == o.since && reason == o.reason;
    }
    bool operator!=(const ParameterState& o) const { return !(*this == o); }
};

// What the vision mixer's tally says of a camera: the panel's own lamp.
using Tally = orvex::TallyLamp;

class ControlBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ControlBackend() override = default;

    // Every parameter, availability as of now. Names never change between runs.
    virtual QList<ParameterInfo> catalogue() const = 0;
    // The camera the windows work on.
    virtual int currentCamera() const = 0;
    // The API has checked the names against the catalogue; the backend answers each of them.
    virtual QMap<QString, Value> get(int camera, const QStringList& names) const = 0;
    // The same names' confirmed state.
    virtual QMap<QString, ParameterState> states(int camera, const QStringList& names) const = 0;
    // Values already checked for type and range. Each change goes the way a window's change
    // goes, with origin Remote. Returns the names that failed; an empty map is full success.
    // force: past the on-air guard.
    virtual QMap<QString, Failure> set(int camera, const QMap<QString, Value>& values,
                                       bool force = false) = 0;
    // Runs an operation that the API has confirmed; never asks the operator. What it has to
    // tell beyond success (the values a file load refused) goes into *result.
    virtual Outcome run(const OperationRequest& request, QJsonObject* result = nullptr) = 0;
    // scene.recall with a fade: the fade's number, or why it did not start. None by default.
    // force: past the on-air guard.
    virtual std::variant<int, Failure> fadeToScene(int camera, int scene, double seconds,
                                                   bool force = false);
    // camera.copy: every target with its differences and, when confirmed, what was sent.
    virtual std::variant<QList<CopyTarget>, Failure> copy(const CopyRequest& request);
    virtual LinkState linkState() const = 0;
    virtual PanelInfo info() const = 0;
    // A value as the windows show it: "-3dB", "1/ 60.4", "AUTO", "ON".
    virtual QString displayText(int camera, const QString& name, const Value& value) const = 0;
    // The tally lamp of camera 0-8; None while the panel hears no mixer.
    virtual Tally tally(int) const { return Tally::None; }

signals:
    void changed(int camera, const QString& name, const orvex::api::Value& value,
                 orvex::api::Origin origin);
    void linkStateChanged(const orvex::api::LinkState& state);
    // A parameter's confirmed state changed.
    void stateChanged(int camera, const QString& name, const orvex::api::ParameterState& state);
    // Limits or availability changed: catalogue() has news.
    void catalogueChanged();
    // An operation began, went a step further or ended, whoever started it.
    void operationEvent(const orvex::api::OperationEvent& event);
    // A camera's tally lamp changed.
    void tallyChanged();
    // A fade went a whole per cent further, or ended.
    void fadeProgressed(const orvex::api::FadeNote& note);
};

// Wire names, shared by the WebSocket and OSC sides and the documentation.
QString ErrorCodeName(ErrorCode code);
QString OriginName(Origin origin);
QString KindName(ParameterKind kind);
QString ConfirmationName(Confirmation state);  // "pending"
QString StageName(OperationEvent::Stage stage);  // "doing", "progress", "done"...
QString TallyName(Tally tally);                // "programme", "preview", "off", "no_tally"
QString OperationName(Operation operation);    // "scene.recall"
std::optional<Operation> OperationFromName(const QString& name);
const QList<Operation>& AllOperations();
// Bulk operations overwrite a whole set; they run only when the client confirms.
bool NeedsConfirmation(Operation operation);
// Operations that take a scene number.
bool TakesScene(Operation operation);

}  // namespace orvex::api

Q_DECLARE_METATYPE(orvex::api::LinkState)
Q_DECLARE_METATYPE(orvex::api::OperationEvent)
Q_DECLARE_METATYPE(orvex::api::ParameterState)
Q_DECLARE_METATYPE(orvex::api::FadeNote)
