/*
 * Follows frames through the steps the link reports and keeps, per camera and field, how far the
 * panel's value has got. take() has frameOf() turn a frame's bytes back into a camera and its
 * fields, then changes each field through set(), which stores the state and announces it.
 * cameraOfFrame_ carries the camera from the queued step to the later ones. Several rules look
 * into the link's queue as it stands during the step, so they depend on whether the reported frame
 * is still at its head.
 */
#include "app/ConfirmedState.h"

#include "app/Session.h"
#include "link/Frames.h"
#include "model/ParameterText.h"
#include "model/RegisterWrites.h"

namespace orvex {

namespace {

bool carries(const QList<CarriedField>& fields, EntryRef p) {
    for (const CarriedField& f : fields) {
        if (f.entry == p)
            return true;
    }
    return false;
}

}  // namespace

QString ConfirmationWord(Confirmation c) {
    switch (c) {
        case Confirmation::Unknown:
            return QStringLiteral("unknown");
        case Confirmation::Pending:
            return QStringLiteral("pending");
        case Confirmation::Confirmed:
            return QStringLiteral("confirmed");
        case Confirmation::Failed:
            return QStringLiteral("failed");
    }
    // The switch has no default, so a compiler can warn when an enumerator is left out; this line
    // serves only a value outside the enum.
    return QString();
}

// A failed field with a newer value waiting reads "Failed since 18:22:05: No Acknowledge; a new
// value is queued". Without a valid time the "since" part is dropped.
QString ConfirmationText(const FieldState& s) {
    QString word = ConfirmationWord(s.state);
    word[0] = word.at(0).toUpper();
    QString text =
        s.since.isValid()
            ? QStringLiteral("%1 since %2").arg(word, s.since.toLocalTime().toString(u"HH:mm:ss"))
            : word;
    if (!s.why.isEmpty())
        text += QStringLiteral(": ") + s.why;
    if (s.retrying)
        text += QStringLiteral("; a new value is queued");
    return text;
}

ConfirmedState::ConfirmedState(Session& session, QObject* parent)
    : QObject(parent), s_(session), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    // One reading of the clock gives every field the same start time. The fields are written
    // directly and not through set(), so no stateChanged goes out during construction.
    const QDateTime now = clock_();
    for (auto& camera : states_) {
        for (FieldState& f : camera) {
            f.since = now;
            f.why = QStringLiteral("nothing exchanged since start-up");
        }
    }
}

bool ConfirmedState::kept(EntryRef p) {
    return p != EntryRef::cameraId();
}

// The row's index in kParameterRows, so the inner arrays of states_ must be at least as long as
// that table.
int ConfirmedState::slot(EntryRef p) {
    return static_cast<int>(&ParameterOf(p) - kParameterRows);
}

// Checks nothing itself: set() has already turned away a camera out of range and the camera ID.
FieldState& ConfirmedState::at(int camera, EntryRef p) {
    return states_[camera][slot(p)];
}

const FieldState* ConfirmedState::find(int camera, EntryRef p) const {
    if (camera < 0 || camera >= kCameras || !kept(p))
        return nullptr;
    return &states_[camera][slot(p)];
}

// For a camera out of range or the camera ID this is a default FieldState: unknown, with no time
// and no reason.
FieldState ConfirmedState::state(EntryRef p, int camera) const {
    const FieldState* f = find(camera, p);
    return f ? *f : FieldState{};
}

int ConfirmedState::failed(int camera) const {
    if (camera < 0 || camera >= kCameras)
        return 0;
    int n = 0;
    for (const FieldState& f : states_[camera])
        n += f.state == Confirmation::Failed;
    return n;
}

int ConfirmedState::unconfirmed(int camera) const {
    if (camera < 0 || camera >= kCameras)
        return 0;
    int n = 0;
    for (const FieldState& f : states_[camera]) {
        if (f.state == Confirmation::Pending || f.state == Confirmation::Failed)
            ++n;
    }
    return n;
}

// A call that changes nothing stays silent. The signal carries a copy of the state as it was set
// here, so a receiver that is told later may see a state that has since been replaced.
void ConfirmedState::set(int camera, EntryRef p, Confirmation c, const QString& why,
                         bool retrying) {
    if (camera < 0 || camera >= kCameras || !kept(p))
        return;
    FieldState& f = at(camera, p);
    if (f.state == c && f.why == why && f.retrying == retrying)
        return;
    // A new reason alone keeps the time: a field pending since 18:22:05 that is refused with NAK
    // at 18:22:06 still shows 18:22:05.
    if (f.state != c)
        f.since = clock_();
    f.state = c;
    f.why = why;
    f.retrying = retrying;
    // The marks and counts are told after the next frame went, when one is about to go.
    s_.afterSend([this, p, camera, state = f] { emit stateChanged(p, camera, state); });
}

void ConfirmedState::markConfirmed(int camera, EntryRef p, const QString& why) {
    set(camera, p, Confirmation::Confirmed, why);
}

void ConfirmedState::forget(int camera, const QString& why) {
    for (int c = 0; c < kCameras; ++c) {
        if (camera >= 0 && c != camera)
            continue;
        for (const ParameterRow& row : kParameterRows)
            set(c, row.entry, Confirmation::Unknown, why);
    }
}

// The current camera is tried first, so it wins when two cameras share an ID. Slot 0 is matched
// only while it is the current one.
int ConfirmedState::cameraOfId(const QByteArray& id) const {
    if (s_.currentCamera >= 0 && s_.currentCamera < kCameras &&
        CameraIdField(s_.table.cameraIds[s_.currentCamera]) == id)
        return s_.currentCamera;
    for (int c = 1; c < kCameras; ++c) {
        if (CameraIdField(s_.table.cameraIds[c]) == id)
            return c;
    }
    return -1;
}

ConfirmedState::Frame ConfirmedState::frameOf(const QByteArray& bytes) const {
    Frame frame;
    QByteArray rest = bytes;
    QByteArray id;
    // Layout after an optional ACK: optionally SOH and three ID characters, then STX, a count byte
    // and the body. Bytes behind the counted body are ignored. A frame that does not fit keeps
    // camera -1 and no fields, so the callers' loops do nothing.
    if (rest.startsWith(ACK))
        rest.remove(0, 1);
    if (rest.startsWith(SOH)) {
        id = rest.mid(1, 3);
        rest.remove(0, 4);
    }
    if (rest.size() < 2 || rest.at(0) != STX)
        return frame;
    // Without the cast a count above 127 could turn negative, and mid() would then no longer stop
    // at the end of the body.
    const QByteArray body = rest.mid(2, static_cast<quint8>(rest.at(1)));
    // The remembered camera goes first, because the current camera or the IDs in the table may
    // have changed since the frame was queued. The key is the whole frame, a leading ACK included.
    const auto known = cameraOfFrame_.constFind(bytes);
    if (known != cameraOfFrame_.constEnd()) {
        frame.camera = *known;
    } else {
        frame.camera = id.isEmpty() ? s_.currentCamera : cameraOfId(id);
    }
    if (frame.camera < 0 || frame.camera >= kCameras)
        return frame;
    frame.read = IsReadBody(body);
    if (!frame.read)
        frame.fields = FieldsOfWrite(body, s_.table.work(Scene::IrisMode, frame.camera));
    return frame;
}

// Looks at the whole queue, the head and cancelled frames included, unlike the two searches below.
bool ConfirmedState::onItsWay(int camera, EntryRef p) const {
    for (const QueuedFrame& q : s_.link.queue().frames()) {
        const Frame f = frameOf(q.bytes);
        if (f.camera == camera && carries(f.fields, p))
            return true;
    }
    return false;
}

// A frame behind the head still carries a value for the field.
bool ConfirmedState::queuedLater(int camera, EntryRef p) const {
    const QList<QueuedFrame>& frames = s_.link.queue().frames();
    // Starts at 1 because the head is the frame whose step is being reported; it is still in the
    // queue at that moment.
    for (int i = 1; i < frames.size(); ++i) {
        const Frame f = frameOf(frames.at(i).bytes);
        if (f.camera == camera && carries(f.fields, p))
            return true;
    }
    return false;
}

// A frame still to go carries a value for the field.
bool ConfirmedState::queuedStill(int camera, EntryRef p) const {
    for (const QueuedFrame& q : s_.link.queue().frames()) {
        if (q.cancelled)
            continue;
        const Frame f = frameOf(q.bytes);
        if (f.camera == camera && carries(f.fields, p))
            return true;
    }
    return false;
}

void ConfirmedState::take(const LinkExchange& step) {
    switch (step.kind) {
        case LinkExchange::Queued:
        case LinkExchange::Merged: {
            // Builders make frames for the camera a change is made for (the current one, or
            // another the parameter service addresses); remember it for the later steps.
            cameraOfFrame_.insert(step.bytes, s_.parameters.targetCamera());
            const Frame f = frameOf(step.bytes);
            for (const CarriedField& field : f.fields) {
                // Null for a camera that could not be told and for the camera ID, neither of which
                // has a state.
                const FieldState* now = find(f.camera, field.entry);
                if (!now)
                    continue;
                // A failed field stays failed when a new value is queued and only gains the
                // retrying flag, so the failure remains visible until an acknowledgement or a
                // matching answer clears it.
                if (s_.offline()) {
                    set(f.camera, field.entry, Confirmation::Failed,
                        QStringLiteral("the line is lost; sent when it returns"), true);
                } else if (now->state == Confirmation::Failed) {
                    set(f.camera, field.entry, Confirmation::Failed, now->why, true);
                } else {
                    set(f.camera, field.entry, Confirmation::Pending, QStringLiteral("queued"));
                }
            }
            break;
        }
        case LinkExchange::Sent: {
            // On a line with acknowledgements the field is already pending, and the ACK or
            // time-out decides. On the 1-way line this is the last step, so the state settles
            // here, unless a newer value is waiting.
            if (s_.rules().form != FrameForm::OneWay)
                break;
            const Frame f = frameOf(step.bytes);
            for (const CarriedField& field : f.fields) {
                if (!queuedLater(f.camera, field.entry))
                    set(f.camera, field.entry, Confirmation::Unknown,
                        QStringLiteral("sent; the 1-way line has no acknowledgement"));
            }
            break;
        }
        case LinkExchange::Acked:
        case LinkExchange::AckTimedOut: {
            const bool acked = step.kind == LinkExchange::Acked;
            const Frame f = frameOf(step.bytes);
            for (const CarriedField& field : f.fields) {
                // With R gain 10 and then 12 queued in separate frames, the ACK of 10 leaves the
                // field pending and the ACK of 12 confirms it. If 10 times out, the field fails
                // with retrying set.
                const bool later = queuedLater(f.camera, field.entry);
                if (!acked) {
                    set(f.camera, field.entry, Confirmation::Failed,
                        QStringLiteral("No Acknowledge"), later);
                } else if (later) {
                    set(f.camera, field.entry, Confirmation::Pending,
                        QStringLiteral("a newer value is queued"));
                } else {
                    set(f.camera, field.entry, Confirmation::Confirmed,
                        QStringLiteral("acknowledged"));
                }
            }
            // The head leaves the queue: with nothing behind it, no frame is remembered.
            if (s_.link.queue().size() <= 1)
                cameraOfFrame_.clear();
            break;
        }
        case LinkExchange::Cancelled: {
            // Reported once the queue holds only what is still to go: a frame there that is
            // not itself cancelled carries a newer value, and that one decides.
            const Frame f = frameOf(step.bytes);
            for (const CarriedField& field : f.fields) {
                if (!queuedStill(f.camera, field.entry))
                    set(f.camera, field.entry, Confirmation::Failed,
                        QStringLiteral("cancelled, not sent"));
            }
            // The cancelled frame has already left the queue here, so the test is for an empty
            // queue, not for one remaining frame as after an ACK.
            if (s_.link.queue().isEmpty())
                cameraOfFrame_.clear();
            break;
        }
        case LinkExchange::Nakked: {
            const Frame f = frameOf(step.bytes);
            for (const CarriedField& field : f.fields) {
                const FieldState* now = find(f.camera, field.entry);
                // Only a pending field takes the new reason; one that failed earlier keeps its
                // failure while the frame is repeated.
                if (now && now->state == Confirmation::Pending)
                    set(f.camera, field.entry, Confirmation::Pending,
                        QStringLiteral("refused with NAK, sent again"));
            }
            break;
        }
        default:
            break;
    }
}

// Nothing changes when the line returns: the fields stay failed with retrying set until the link
// reports on their frames again.
void ConfirmedState::lineChanged(bool online) {
    if (online)
        return;
    for (int c = 0; c < kCameras; ++c) {
        for (const ParameterRow& row : kParameterRows) {
            const FieldState* now = find(c, row.entry);
            if (now && now->state == Confirmation::Pending)
                set(c, row.entry, Confirmation::Failed,
                    QStringLiteral("the line was lost before the camera acknowledged; sent "
                                   "again when it returns"),
                    true);
        }
    }
}

void ConfirmedState::takeAnswer(int camera, const RegisterAnswer& answer, bool intoTable) {
    if (camera < 0 || camera >= kCameras)
        return;
    const int iris = s_.table.work(Scene::IrisMode, camera);
    // With 12 on the panel and 10 in the answer, a compare fails the field and names the camera's
    // value, while the table keeps 12. An answer decoded into the table confirms the field without
    // comparing.
    for (const CarriedField& field : FieldsOfAnswer(answer, iris)) {
        // A value still on its way makes the answer old news for that field.
        if (onItsWay(camera, field.entry))
            continue;
        if (intoTable) {
            set(camera, field.entry, Confirmation::Confirmed,
                QStringLiteral("the camera answered"));
        } else if (EntryValue(s_.table, camera, field.entry) == field.value) {
            set(camera, field.entry, Confirmation::Confirmed,
                QStringLiteral("the camera holds it (compared)"));
        } else {
            set(camera, field.entry, Confirmation::Failed,
                QStringLiteral("the camera holds %1 (compared)")
                    .arg(ValueText(field.entry, field.value, s_.settings.system)));
        }
    }
}

}  // namespace orvex
