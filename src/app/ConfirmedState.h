#pragma once

// Whether the camera really holds what the panel shows, per parameter and camera, kept from the
// steps the link reports: a frame queued makes the fields it carries pending, its ACK confirms
// them, "No Acknowledge", a lost line or a cancelled block fails them, an answer confirms what it
// reports.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "app/Confirmation.h"
#include "app/ParameterService.h"
#include "link/Link.h"
#include "model/CarriedFields.h"
#include "model/ParamTable.h"

namespace orvex {

class Session;

struct FieldState {
    Confirmation state = Confirmation::Unknown;
    QDateTime since;  // when it last changed state (UTC)
    QString why;      // in the operator's words: "acknowledged", "No Acknowledge"...
    // Failed only: a newer value for the field is queued.
    bool retrying = false;
};

// "Pending since 18:22:05: queued" for a tooltip.
QString ConfirmationText(const FieldState& s);

class ConfirmedState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit ConfirmedState(Session& session, QObject* parent = nullptr);

    // Tests set the time.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Every entry with a register is kept; the camera ID (the unit's address) is not.
    static bool kept(EntryRef parameter);
    FieldState state(EntryRef parameter, int camera) const;
    // Pending and failed fields of a camera, and the failed ones alone.
    int unconfirmed(int camera) const;
    int failed(int camera) const;

    // Everything of a camera (every camera when -1) unknown again, e.g. after a file load.
    void forget(int camera, const QString& why);

    // What the link reported; connected to the session's linkExchange.
    void take(const LinkExchange& step);
    // The line went down or came back.
    void lineChanged(bool online);
    // An answer to a read request of camera. intoTable: it was decoded into the table; otherwise
    // it was read for a compare, and a value unlike the panel's fails the field.
    void takeAnswer(int camera, const RegisterAnswer& answer, bool intoTable);

    // The panel took the camera's value of a field.
    void markConfirmed(int camera, EntryRef parameter, const QString& why);

    // A frame queued or on the line carries a value of the field for camera: an answer that
    // comes meanwhile is older than the panel's value.
    bool onItsWay(int camera, EntryRef parameter) const;

signals:
    void stateChanged(orvex::EntryRef parameter, int camera, const orvex::FieldState& state);

private:
    struct Frame {
        int camera = -1;
        QList<CarriedField> fields;
        bool read = false;
    };
    Frame frameOf(const QByteArray& bytes) const;
    int cameraOfId(const QByteArray& id) const;
    bool queuedLater(int camera, EntryRef parameter) const;
    bool queuedStill(int camera, EntryRef parameter) const;
    void set(int camera, EntryRef parameter, Confirmation c, const QString& why,
             bool retrying = false);
    FieldState& at(int camera, EntryRef parameter);
    const FieldState* find(int camera, EntryRef parameter) const;
    static int slot(EntryRef parameter);

    Session& s_;
    Clock clock_;
    // Per camera, per catalogue row.
    std::array<std::array<FieldState, kSceneEntries + kCamEntries + 2>, kCameras> states_;
    // Frames seen queued, with the camera they were made for.
    mutable QHash<QByteArray, int> cameraOfFrame_;
};

}  // namespace orvex
