#pragma once

// The one way a parameter of the current camera changes. Windows, the control API and the
// camera's answers all go through it: it stores the value in the table, keeps the edit mark,
// queues the camera's frame through the register map and announces the change with its origin.
// Windows observe changed() and show the value without sending anything back.

#include <QObject>
#include <QString>
#include <optional>
#include <variant>

#include "model/AnswerDecoding.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterRules.h"
#include "model/RegisterMap.h"

namespace orvex {

class Session;

// Who made a change.
enum class Origin {
    Operator,      // a control of a window
    Remote,        // a client of the control API
    CameraAnswer,  // the camera's answer to a read request
    Refresh,       // the panel filled its windows from the table
    File,          // the data file was loaded
};

// A parameter's value: an int for numbers, choices (the member's value) and on/off (0 or 1),
// a string for texts.
using ParameterValue = std::variant<int, QString>;

// Why a change was not made. Values are refused, never clamped.
struct Rejection {
    enum Reason {
        WrongType,     // a text for a number or the other way round
        OutOfRange,    // outside the range, not a member, too long, or a spin arrow at its bound
        NotAvailable,  // not in this control mode, or switched off by another setting now
        OnAir,         // the camera is on air and the on-air guard held the change
    };
    Reason reason = OutOfRange;
    QString message;  // for a person: what and why, naming the parameter
};

// nullopt: the change was made.
using SetResult = std::optional<Rejection>;

// The lock-scan bar steps over 0 and 1 (no lock-scan settings): landing on one of them from
// elsewhere, it goes on to -1 downwards and to 2 upwards. Returns where the bar should be.
int SkipLockScanGap(int old, int now);

// A text as the table keeps it: a double quote would break the data file's quoting.
QString StorableText(const QString& text);

class ParameterService : public QObject {
    Q_OBJECT
public:
    // Works on session's table, current camera, settings and link.
    explicit ParameterService(Session& session, QObject* parent = nullptr);

    // The camera the windows show and every change goes to.
    int currentCamera() const;
    // The camera a change being made now goes to: the current one, or the camera setOn() names
    // while it sets a value. Frames are addressed to it.
    int targetCamera() const { return addressed_ >= 0 ? addressed_ : currentCamera(); }

    // A parameter's value for the current camera (scene parameters: the working copy), or for
    // camera 0-8; a camera outside the table gives 0 or an empty text.
    ParameterValue value(EntryRef parameter) const;
    ParameterValue value(EntryRef parameter, int camera) const;
    // The value of a numeric parameter of the current camera.
    int number(EntryRef parameter) const;

    // Sets a parameter of the current camera: checks it (check()), then stores it, shows the
    // edit mark for a scene parameter changed by the operator or a remote client, queues the
    // single write of its register (operator and remote only) and emits changed(). Setting the
    // camera mode also applies its rule to the settings it takes over (see cameraModeRule).
    // A text goes to the camera byte for byte: one with anything but printable ASCII is
    // refused. An operator's text is cut to its length; everyone else's is refused when longer.
    SetResult set(EntryRef parameter, const ParameterValue& v, Origin origin);
    // One press of a spin arrow: delta +1 or -1. At the bound in that direction nothing happens
    // and the press is refused; the other bound does not count, so a value from a file or the
    // camera beyond it can be brought back.
    SetResult step(EntryRef parameter, int delta, Origin origin);
    // What set() would say, without doing anything.
    SetResult check(EntryRef parameter, const ParameterValue& v, Origin origin) const;

    // A step of an operation that moves a camera's working set the way a scene recall does (a
    // fade, a copy from another camera): set() on camera, which in the multi-camera mode may be
    // another than the current one; checked as the operator's own change is, whoever asked,
    // since a recall sets every value of the scene; announced with origin. For another camera
    // the value goes into that camera's column, its frame is addressed to its ID, and the edit
    // mark (the current camera's) is left alone.
    SetResult setOn(int camera, EntryRef parameter, const ParameterValue& v, Origin origin);
    // Whether camera can be set now: the current one, or any camera 1-8 of the multi-camera unit.
    bool reaches(int camera) const;

    // What the descriptors' rules read (ParameterRules.h), for the current camera: the state
    // the windows show, by which they switch their controls.
    PanelState state() const;
    // The same for camera 0-8 (only the control mode and the system for another index).
    PanelState stateOf(int camera) const;
    // For the camera a change goes to now (targetCamera): the range a Number takes (LimitsNow):
    // the iris gate by the television system, each gain on its own side of the other; other
    // kinds as the catalogue says.
    int minimum(EntryRef parameter) const;
    int maximum(EntryRef parameter) const;
    // Whether the parameter can be set now (Available): in this control mode and not switched
    // off by the camera mode, the AGC mode in use or the lens type. A remote client's change
    // of a parameter that is not is refused; the windows switch its control off.
    bool available(EntryRef parameter) const;

    // The main window's edit mark: the working copy differs from its scene.
    bool editMark() const { return editMark_; }
    void setEditMark(bool shown);

    // Takes a camera's answer to a read request into the current camera's table and announces
    // every parameter of the answered register, origin CameraAnswer. False when the answer
    // changed nothing (see ApplySwitchReply, ApplyValueReply).
    bool applyAnswer(const RegisterAnswer& answer);
    // Announces every parameter of the current camera as the table holds it, after the table
    // changed in bulk (a refresh, a loaded file, another camera chosen). Nothing is queued.
    void announceAll(Origin origin);

signals:
    void changed(orvex::EntryRef parameter, int camera, const orvex::ParameterValue& value,
                 orvex::Origin origin);
    void editMarkChanged(bool shown);
    // The same change with the value it replaced, emitted just before changed(), for the undo
    // history.
    void replaced(orvex::EntryRef parameter, int camera, const orvex::ParameterValue& before,
                  const orvex::ParameterValue& after, orvex::Origin origin);

private:
    SetResult apply(EntryRef parameter, const ParameterValue& v, Origin checkedAs, Origin origin);
    void store(EntryRef parameter, const ParameterValue& v, Origin origin);
    void queueWrite(EntryRef parameter);
    void cameraModeRule(int mode, Origin origin);
    std::optional<QString> switchedOff(EntryRef parameter, int v, Origin origin) const;
    std::optional<QString> rangeRefuses(EntryRef parameter, int v) const;
    qint16& entry(EntryRef parameter);
    qint16 entry(EntryRef parameter) const;

    Session& s_;
    bool editMark_ = false;
    int addressed_ = -1;  // setOn()'s camera while it runs
};

}  // namespace orvex
