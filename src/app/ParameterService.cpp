/*
 * Checks, stores and announces parameter values, and queues the register writes that bring them to
 * the camera. A change through set or setOn runs through apply: check refuses bad values, the
 * on-air guard may hold the rest, the camera mode rule adjusts dependent settings, and store
 * writes the table, queues the frame and emits the signals. The origin decides how strict the
 * checks are and whether a frame is sent. Camera answers take a separate path through applyAnswer,
 * which updates the table without sending anything back.
 */
#include "app/ParameterService.h"

#include <QStringList>

#include "app/RegisterTransfer.h"
#include "app/Session.h"

namespace orvex {

namespace {

QString nameOf(EntryRef p) {
    return QLatin1String(ParameterOf(p).name);
}

Rejection refused(Rejection::Reason reason, const QString& message) {
    return Rejection{reason, message};
}

// White balance, AGC and shutter: their buttons act only in the MANUAL camera mode.
constexpr EntryRef kManualOnly[] = {Scene::WhiteBal, Scene::AgcSw, Scene::ShutterMode};

}  // namespace

// Jumps over 0 and 1 in the direction of travel and leaves other values alone. Going up from -1 to
// 0 gives 2, and going down from 2 to 1 gives -1. When old equals now there is no direction, so
// the value stays.
int SkipLockScanGap(int old, int now) {
    if ((now == 0 || now == 1) && old != now)
        return old > now ? -1 : 2;
    return now;
}

// Each double quote becomes one apostrophe, so the length stays the same and a text already cut or
// padded to size still fits.
QString StorableText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return out;
}

ParameterService::ParameterService(Session& session, QObject* parent)
    : QObject(parent), s_(session) {}

int ParameterService::currentCamera() const {
    return s_.currentCamera;
}

// Refers to the table entry of the target camera, which during setOn need not be the current one.
// Callers check the camera number first where it may be out of range, and use this for numeric
// entries, not texts.
qint16& ParameterService::entry(EntryRef p) {
    return EntryValue(s_.table, targetCamera(), p);
}

qint16 ParameterService::entry(EntryRef p) const {
    return EntryValue(s_.table, targetCamera(), p);
}

ParameterValue ParameterService::value(EntryRef p) const {
    return value(p, currentCamera());
}

// The kind of entry decides the type returned, even for a camera outside the table: texts then
// give an empty string and numbers 0. Callers can therefore rely on the variant's type without
// checking the camera.
ParameterValue ParameterService::value(EntryRef p, int camera) const {
    const bool inTable = camera >= 0 && camera < kCameras;
    switch (p.kind) {
        case EntryRef::TitleText:
            return inTable ? s_.table.cameraTitles[camera] : QString();
        case EntryRef::IdText:
            return inTable ? s_.table.cameraIds[camera] : QString();
        case EntryRef::SceneEntry:
        case EntryRef::CameraEntry:
            break;
    }
    return inTable ? int(EntryValue(s_.table, camera, p)) : 0;
}

// A text parameter gives 0 here, which cannot be told from a stored 0.
int ParameterService::number(EntryRef p) const {
    const ParameterValue v = value(p);
    const int* n = std::get_if<int>(&v);
    return n ? *n : 0;
}

// For a camera outside the table the five table fields keep PanelState's defaults, while the
// multi-camera flag and the TV system are filled in regardless, as they belong to the session.
PanelState ParameterService::stateOf(int camera) const {
    PanelState st;
    if (camera >= 0 && camera < kCameras) {
        st.cameraMode = EntryValue(s_.table, camera, Scene::CamMode);
        st.agcMode = EntryValue(s_.table, camera, Scene::AgcSw);
        st.lensType = EntryValue(s_.table, camera, Cam::LensType);
        st.highGain = EntryValue(s_.table, camera, Scene::HighGain);
        st.maxGain = EntryValue(s_.table, camera, Scene::MaxGain);
    }
    st.multiCamera = s_.rules().cameraSelection;
    st.system = s_.settings.system;
    return st;
}

PanelState ParameterService::state() const {
    return stateOf(currentCamera());
}

bool ParameterService::available(EntryRef p) const {
    return Available(ParameterOf(p), stateOf(targetCamera()));
}

int ParameterService::minimum(EntryRef p) const {
    return LimitsNow(ParameterOf(p), stateOf(targetCamera())).low;
}

int ParameterService::maximum(EntryRef p) const {
    return LimitsNow(ParameterOf(p), stateOf(targetCamera())).high;
}

// Tests run from the general to the particular: the unit's mode, the value's type, its range, the
// conditions in force, then the on-air guard. The first refusal wins and nothing is changed. Past
// the type test the value is known to be an int for a numeric row and a QString for a text row,
// which apply and store rely on.
SetResult ParameterService::check(EntryRef p, const ParameterValue& v, Origin origin) const {
    const ParameterRow& row = ParameterOf(p);
    if (!AppliesInMode(row, s_.rules().cameraSelection)) {
        return refused(Rejection::NotAvailable,
                       QStringLiteral("%1 is used only with the multi-camera unit").arg(row.name));
    }
    if (row.kind == ParameterKind::Text) {
        const QString* text = std::get_if<QString>(&v);
        if (!text)
            return refused(Rejection::WrongType, QStringLiteral("%1 takes a text").arg(row.name));
        if (!IsPrintableAscii(*text)) {
            return refused(
                Rejection::OutOfRange,
                QStringLiteral("%1 takes printable ASCII characters only").arg(row.name));
        }
        const int length = ParameterMaxLength(row);
        // An operator's text that is too long passes, because store cuts it to length. Other
        // origins are refused, so that they learn their text did not fit.
        if (origin != Origin::Operator && text->size() > length) {
            return refused(Rejection::OutOfRange,
                           QStringLiteral("%1 takes up to %2 characters, not %3")
                               .arg(row.name)
                               .arg(length)
                               .arg(text->size()));
        }
        return std::nullopt;
    }
    const int* n = std::get_if<int>(&v);
    if (!n)
        return refused(Rejection::WrongType, QStringLiteral("%1 takes a number").arg(row.name));
    if (const auto why = rangeRefuses(p, *n))
        return refused(Rejection::OutOfRange, *why);
    if (const auto why = switchedOff(p, *n, origin))
        return refused(Rejection::NotAvailable, *why);
    // A remote client is told at once; the operator is asked when the change is made.
    return s_.onAir.refusesChange(p, targetCamera(), entry(p), *n, origin);
}

std::optional<QString> ParameterService::rangeRefuses(EntryRef p, int v) const {
    const ParameterRow& row = ParameterOf(p);
    switch (row.kind) {
        case ParameterKind::Choice:
            if (!MemberOf(row, v))
                return QStringLiteral("%1 has no member %2").arg(row.name).arg(v);
            return std::nullopt;
        case ParameterKind::OnOff:
            if (v != 0 && v != 1)
                return QStringLiteral("%1 takes 0 or 1, not %2").arg(row.name).arg(v);
            return std::nullopt;
        case ParameterKind::Number:
            break;
        case ParameterKind::Text:
            return std::nullopt;
    }
    // Limits are worked out from the target camera's present state, so the same number can be
    // accepted in one mode and refused in another.
    const ValueLimits limits = LimitsNow(row, stateOf(targetCamera()));
    if (v < limits.low || v > limits.high) {
        return QStringLiteral("%1 takes %2 to %3, not %4")
            .arg(row.name)
            .arg(limits.low)
            .arg(limits.high)
            .arg(v);
    }
    if (!ParameterAccepts(row, v)) {
        QStringList skipped;
        // Bit n of holes marks the value n as skipped, so bits 0 and 1 set give "skips 0 and 1".
        // The limits were tested before, so a value refused here lies inside the range.
        for (int hole = 0; hole < 16; ++hole) {
            if ((row.holes >> hole) & 1)
                skipped << QString::number(hole);
        }
        return QStringLiteral("%1 skips %2").arg(row.name, skipped.join(QStringLiteral(" and ")));
    }
    return std::nullopt;
}

// Remote clients meet every rule the windows' enabled states show (the descriptor's
// conditions). The operator's controls are switched off by the windows themselves; only the
// manual-only buttons, which code presses in AUTO, are checked for the operator, so that a
// change made the operator's way (undo, a fade, a scene) sets what a scene recall sets.
std::optional<QString> ParameterService::switchedOff(EntryRef p, int v, Origin origin) const {
    const PanelState now = stateOf(targetCamera());
    if (origin == Origin::Operator) {
        for (EntryRef e : kManualOnly) {
            if (e == p && now.cameraMode != 0)
                return QStringLiteral("%1 is set by the camera in the AUTO camera mode")
                    .arg(nameOf(p));
        }
        return std::nullopt;
    }
    const ParameterRow& row = ParameterOf(p);
    // Origins other than Operator and Remote, such as the camera's own answers, are not held to
    // these conditions.
    if (origin != Origin::Remote || MemberAvailable(row, v, now))
        return std::nullopt;
    // The row's own conditions count for each of its values. The member conditions are added only
    // when v is the guarded member, so one choice of a parameter can be refused while its others
    // stay open.
    const quint8 wanted =
        row.conditions | (v == row.guardedMember ? row.memberConditions : quint8(kAlways));
    // Keeps the bits that are wanted but not met: wanted 011 with 001 in force leaves 010. Several
    // can be missing at once, and the tests below report the camera mode first, then the lens, and
    // otherwise the AGC mode.
    const quint8 missing = wanted & ~ConditionsNow(now);
    if (missing & kManualCamera)
        return QStringLiteral("%1 is set by the camera in the AUTO camera mode").arg(nameOf(p));
    if (missing & kDcLens)
        return QStringLiteral("%1 does not apply to a VIDEO lens").arg(nameOf(p));
    const int agc = AgcModeInUse(now);
    const ChoiceMember* m = MemberOf(ParameterOf(Scene::AgcSw), agc);
    // A mode number without a named member is shown as the bare number.
    return QStringLiteral("%1 is not in use while agc.mode is %2")
        .arg(nameOf(p), m ? QLatin1String(m->name) : QString::number(agc));
}

SetResult ParameterService::set(EntryRef p, const ParameterValue& v, Origin origin) {
    return apply(p, v, origin, origin);
}

// The current camera can be reached in either mode, even as entry 0. Another camera needs the
// multi-camera unit and a number from 1 to kCameras - 1.
bool ParameterService::reaches(int camera) const {
    if (camera == currentCamera())
        return true;
    return s_.rules().cameraSelection && camera >= 1 && camera < kCameras;
}

SetResult ParameterService::setOn(int camera, EntryRef p, const ParameterValue& v, Origin origin) {
    if (!reaches(camera))
        return refused(Rejection::NotAvailable,
                       QStringLiteral("camera %1 is not one the panel controls now").arg(camera));
    // The previous target is put back rather than reset, so a setOn called from a slot during
    // another setOn leaves the outer call's camera in place.
    const int outer = addressed_;
    addressed_ = camera;
    // The value is checked by the operator's rules, but the guard, the stored change and the
    // signals get the caller's real origin.
    const SetResult result = apply(p, v, Origin::Operator, origin);
    addressed_ = outer;
    return result;
}

SetResult ParameterService::apply(EntryRef p, const ParameterValue& v, Origin checkedAs,
                                  Origin origin) {
    if (auto why = check(p, v, checkedAs))
        return why;
    // The guard is asked after the checks, so nobody is asked about a change that would be refused
    // anyway, and before the mode rule and store, so a held change leaves no trace.
    if (const int* n = std::get_if<int>(&v))
        if (auto held = s_.onAir.permitChange(p, targetCamera(), entry(p), *n, origin))
            return held;
    const bool sends = origin == Origin::Operator || origin == Origin::Remote;
    // The rule runs before the mode itself is stored. What it changes is therefore queued and
    // announced first, and the operator's own change comes last, the order in which the undo
    // history names a step. Setting the mode it already has skips the rule.
    if (sends && p == EntryRef(Scene::CamMode) && std::get<int>(v) != entry(Scene::CamMode))
        cameraModeRule(std::get<int>(v), origin);
    store(p, v, origin);
    return std::nullopt;
}

SetResult ParameterService::step(EntryRef p, int delta, Origin origin) {
    const ParameterRow& row = ParameterOf(p);
    if (!AppliesInMode(row, s_.rules().cameraSelection))
        return check(p, 0, origin);
    if (row.kind != ParameterKind::Number)
        return refused(Rejection::WrongType, QStringLiteral("%1 has no steps").arg(row.name));
    const int v = entry(p);
    if (const auto why = switchedOff(p, v, origin))
        return refused(Rejection::NotAvailable, *why);
    // The comparison also catches a value that already lies beyond the limit, which can happen
    // when a change of mode has narrowed the range since it was stored.
    if (delta > 0 && v >= maximum(p))
        return refused(Rejection::OutOfRange,
                       QStringLiteral("%1 is at its highest, %2").arg(row.name).arg(v));
    if (delta < 0 && v <= minimum(p))
        return refused(Rejection::OutOfRange,
                       QStringLiteral("%1 is at its lowest, %2").arg(row.name).arg(v));
    // Only the direction of delta matters: a delta of 5 raises the value by one.
    store(p, delta > 0 ? v + 1 : v - 1, origin);
    return std::nullopt;
}

void ParameterService::store(EntryRef p, const ParameterValue& v, Origin origin) {
    const int cam = targetCamera();
    if (cam < 0 || cam >= kCameras)
        return;
    const bool sends = origin == Origin::Operator || origin == Origin::Remote;
    // The edit mark tells of the working set the windows show.
    if (sends && p.kind == EntryRef::SceneEntry && cam == currentCamera())
        setEditMark(true);
    // Must be read before the table is written, as the undo history restores this value.
    const ParameterValue before = value(p, cam);
    if (p == EntryRef::title()) {
        const int length = ParameterMaxLength(ParameterOf(p));
        // Padding first and cutting after gives exactly length characters for short and long texts
        // alike. With a length of 8, "CAM" gets five spaces, and a text of ten characters loses
        // its last two.
        s_.table.cameraTitles[cam] =
            StorableText((std::get<QString>(v) + QString(length, QLatin1Char(' '))).left(length));
    } else if (p == EntryRef::cameraId()) {
        s_.table.cameraIds[cam] = StorableText(std::get<QString>(v).left(kCameraIdChars));
    } else {
        entry(p) = static_cast<qint16>(std::get<int>(v));
    }
    // The frame is built from the table, so the new value has to be stored by now.
    if (sends)
        queueWrite(p);
    // Read back rather than taken from v, so listeners get the text as it was padded, cut and
    // cleared of double quotes.
    const ParameterValue after = value(p, cam);
    // Both signals go out even when the value is the same as before; the undo history drops equal
    // pairs itself.
    emit replaced(p, cam, before, after, origin);
    emit changed(p, cam, after, origin);
}

// The single write of the parameter's register. The iris level goes to the register of the
// iris mode in use (and nowhere while there is none); the camera ID has no register.
void ParameterService::queueWrite(EntryRef p) {
    QueueFieldWrite(s_.link, s_.table, targetCamera(), p);
}

// The camera mode takes over some settings in AUTO and gives them back in MANUAL. Going to
// AUTO, gamma is switched ON. Going back to MANUAL, each manual-only setting and gamma is sent
// again where its stored value differs from what AUTO showed (white balance AUTO, AGC ON, the
// shutter OFF or, with a DC lens, AES; gamma ON), so the camera has the operator's values.
void ParameterService::cameraModeRule(int mode, Origin origin) {
    // Settings go through store, not set: the table still holds the old camera mode here, and in
    // AUTO check would refuse the manual-only ones.
    if (mode == 1) {
        if (entry(Cam::GammaSw) != 0)
            store(Cam::GammaSw, 0, origin);
        return;
    }
    if (mode != 0)
        return;
    const int autoShutter = entry(Cam::LensType) == 0 ? 0 : 5;
    const std::pair<EntryRef, int> shownInAuto[] = {{Scene::WhiteBal, 2},
                                                    {Scene::AgcSw, 2},
                                                    {Scene::ShutterMode, autoShutter},
                                                    {Cam::GammaSw, 0}};
    for (const auto& [p, shown] : shownInAuto) {
        const int v = entry(p);
        // A value no button shows presses none, so nothing is sent for it.
        if (v != shown && MemberOf(ParameterOf(p), v))
            store(p, v, origin);
    }
}

void ParameterService::setEditMark(bool shown) {
    // The signal marks a real change, so callers may set the mark as often as they like.
    if (shown == editMark_)
        return;
    editMark_ = shown;
    emit editMarkChanged(shown);
}

bool ParameterService::applyAnswer(const RegisterAnswer& answer) {
    // An answer is filed under the camera that is current when it arrives.
    const int cam = currentCamera();
    // A value the panel sent after the request, still queued or on the line, is newer than
    // the answer: that field keeps it.
    const KeepField keep = [&](EntryRef entry) { return s_.confirmed.onItsWay(cam, entry); };
    bool applied = false;
    if (answer.group == AnswerGroup(kSwitchBank1) || answer.group == AnswerGroup(kSwitchBank2)) {
        applied = ApplySwitchReply(s_.table, cam, answer, keep);
    } else if (answer.group == AnswerGroup(kValueGroup)) {
        applied = ApplyValueReply(s_.table, cam, answer, keep);
    }
    // False means that the group is not one of the three handled here, or that the reply function
    // did not take the answer. Nothing is announced then.
    if (!applied)
        return false;
    // One register can hold several fields, so each row with this group and address is announced.
    // Fields kept back for a newer value on its way are left out, because the answer did not
    // change them. The replaced signal is not emitted, so an answer makes no undo step.
    for (const FieldRow& f : kFieldRows) {
        if (AnswerGroup(f.group) == answer.group && f.address == answer.address &&
            !keep(f.entry))
            emit changed(f.entry, cam, value(f.entry), Origin::CameraAnswer);
    }
    return true;
}

// Repeats the current camera's values to the listeners, for use after the table was changed
// without signals. It stores nothing, queues no frame and leaves the undo history alone.
void ParameterService::announceAll(Origin origin) {
    const int cam = currentCamera();
    for (const ParameterRow& row : kParameterRows)
        emit changed(row.entry, cam, value(row.entry), origin);
}

}  // namespace orvex
