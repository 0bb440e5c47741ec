/*
 * Stands between remote clients and the running session. Requests come in through get(), set(),
 * run(), copy() and fadeToScene(), are checked against the session's rules and the on-air guard,
 * and come back as a result or a Failure with an ErrorCode. News goes the other way: signals from
 * the session's services are re-emitted as this class's own, with parameter entries turned into
 * names. Link state, catalogue and tally news pass through zero-interval timers, so a burst
 * becomes one push; link state and catalogue are also compared with the copy last published, and
 * an unchanged one is not sent again.
 */
#include "api/PanelBackend.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QScopeGuard>
#include <cmath>

#include "app/CameraMatch.h"
#include "app/PanelActions.h"
#include "app/Session.h"
#include "app/Version.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterRules.h"
#include "model/ParameterText.h"
#include "model/RegisterWrites.h"

namespace orvex::api {

namespace {

// There is no default case, so a compiler that checks enum switches can point out a reason added
// later. Until it gets a case of its own, such a reason reaches the client as Failed.
ErrorCode codeOf(Rejection::Reason r) {
    switch (r) {
        case Rejection::WrongType:
            return ErrorCode::WrongType;
        case Rejection::OutOfRange:
            return ErrorCode::OutOfRange;
        case Rejection::NotAvailable:
            return ErrorCode::NotAvailable;
        case Rejection::OnAir:
            return ErrorCode::OnAir;
    }
    return ErrorCode::Failed;
}

ParameterState stateOf(const FieldState& f) {
    QString reason = f.why;
    if (f.retrying)
        reason += QStringLiteral("; a new value is queued");
    return ParameterState{f.state, f.since, reason};
}

Failure failure(ErrorCode code, const QString& message) {
    return Failure{code, message};
}

// Operations that act on the current camera, as the windows' buttons do.
bool onCurrentCamera(Operation op) {
    // The exceptions name their own target or concern more than one camera: the camera to change
    // to, the data file, the cameras of a copy, a box or a camera's blocks. An operation added to
    // the enum counts as one on the current camera unless it is listed here.
    return op != Operation::CameraSelect && op != Operation::FileSave &&
           op != Operation::FileLoad && op != Operation::CameraCopy && op != Operation::BlockCancel;
}

Failure failureOf(const Rejection& r) {
    return Failure{codeOf(r.reason), r.message};
}

}  // namespace

QString FormName(ValueForm form) {
    switch (form) {
        case ValueForm::Plain:
            return QStringLiteral("plain");
        case ValueForm::PlusOne:
            return QStringLiteral("plus_one");
        case ValueForm::Db:
            return QStringLiteral("db");
        case ValueForm::LockScan:
            return QStringLiteral("lock_scan");
    }
    return QStringLiteral("plain");
}

// One entry per row, in the order of kParameterRows. catalogue() pairs entry i with row i, so no
// row may be skipped or sorted here without changing that method too.
QList<ParameterInfo> PanelCatalogue() {
    QList<ParameterInfo> out;
    for (const ParameterRow& row : kParameterRows) {
        ParameterInfo p;
        p.name = QLatin1String(row.name);
        p.kind = row.kind;
        // Both pairs start out equal. lowest and highest keep the row's full range, while
        // catalogue() later narrows minimum and maximum to what the present settings allow.
        p.minimum = p.lowest = ParameterMinimum(row);
        p.maximum = p.highest = ParameterMaximum(row);
        // Bit v of holes marks the value v as not offered: holes of 6 (binary 110) gives skipped 1
        // and 2. Only 0 to 15 are looked at, so a gap higher up cannot be expressed this way.
        for (int v = 0; v < 16; ++v)
            if (row.kind == orvex::ParameterKind::Number && (row.holes & (1u << v)))
                p.skipped.append(v);
        if (row.kind == orvex::ParameterKind::Number) {
            p.form = FormName(row.form);
            p.unit = UnitOf(row);
        }
        for (int m = 0; m < row.memberCount; ++m)
            p.members.append({QLatin1String(row.members[m].name), row.members[m].value,
                              QLatin1String(row.members[m].caption), true});
        p.maxLength = ParameterMaxLength(row);
        p.scene = IsSceneParameter(row);
        // Only a starting value, like the true given to each member above: catalogue() overwrites
        // both from the present state.
        p.available = AppliesInMode(row, false);
        p.description = QString::fromUtf8(row.meaning);
        out.append(p);
    }
    return out;
}

PanelBackend::PanelBackend(Session& session, QObject* parent)
    : ControlBackend(parent), s_(session), catalogue_(PanelCatalogue()) {
    // Both published copies are taken before any signal is connected, so the first comparison is
    // made against the state at construction and nothing is pushed merely because the object came
    // into being.
    published_ = linkState();
    publishedCatalogue_ = catalogue();
    linkTimer_.setSingleShot(true);
    // With an interval of zero the timeout comes once control is back in the event loop. Starting
    // the timer again before that only restarts it, so ten changes made in one call lead to one
    // noteLinkState(), which sees the final state.
    linkTimer_.setInterval(0);
    connect(&linkTimer_, &QTimer::timeout, this, &PanelBackend::noteLinkState);
    catalogueTimer_.setSingleShot(true);
    catalogueTimer_.setInterval(0);
    connect(&catalogueTimer_, &QTimer::timeout, this, &PanelBackend::noteCatalogue);
    connect(&s_.parameters, &ParameterService::changed, this,
            [this](EntryRef p, int camera, const ParameterValue& v, orvex::Origin origin) {
                // The value itself goes out at once, and only the catalogue waits for the timer. A
                // client may therefore see a new value shortly before the limits that follow from
                // it.
                emit changed(camera, QLatin1String(ParameterOf(p).name), v, origin);
                // Another setting's limits or availability may follow from this one.
                catalogueTimer_.start();
            });
    connect(&s_.confirmed, &ConfirmedState::stateChanged, this,
            [this](EntryRef p, int camera, const FieldState& f) {
                emit stateChanged(camera, QLatin1String(ParameterOf(p).name), stateOf(f));
            });
    connect(&s_, &Session::linkExchange, this, &PanelBackend::onExchange);
    connect(&watch_, &OperationWatch::happened, this, &PanelBackend::operationEvent);
    // One push for a burst of packets that moved the lamps within one turn of the loop.
    tallyTimer_.setSingleShot(true);
    tallyTimer_.setInterval(0);
    connect(&tallyTimer_, &QTimer::timeout, this, &PanelBackend::tallyChanged);
    // QTimer::start also has forms that take an interval. The empty qOverload picks the one
    // without arguments, so the interval of zero set above stays in force.
    connect(&s_.tally, &TallyService::changed, &tallyTimer_, qOverload<>(&QTimer::start));
    connect(&s_.fades, &FadeEngine::progressed, this, [this](int fade, int camera, int percent) {
        noteFade(fade, camera, percent, QStringLiteral("running"));
    });
    connect(&s_.fades, &FadeEngine::ended, this, [this](int fade, int camera, bool complete) {
        // A fade that was stopped has no percentage of its own here; -1 tells noteFade() to report
        // the last one it knows.
        noteFade(fade, camera, complete ? 100 : -1,
                 complete ? QStringLiteral("done") : QStringLiteral("stopped"));
    });
    connect(&s_, &Session::linkStateChanged, this, [this] {
        // The set-up dialog reopens the port after new settings: mode and system may be new.
        catalogueTimer_.start();
        linkTimer_.start();
    });
    // A box opened, counted up or closed, a camera went silent or answers again: pushed too.
    const auto linkNews = [this] { linkTimer_.start(); };
    connect(&s_.linkBoxes, &LinkBoxes::opened, this, linkNews);
    connect(&s_.linkBoxes, &LinkBoxes::changed, this, linkNews);
    connect(&s_.linkBoxes, &LinkBoxes::closed, this, linkNews);
    connect(&s_.answering, &CameraAnswering::changed, this, linkNews);
}

// Asked of the session on each call and not stored, since the set-up dialog can change the control
// mode while this object lives.
bool PanelBackend::multiCamera() const {
    return s_.rules().cameraSelection;
}

// The limits and availability in force, by the rules the service refuses by.
QList<ParameterInfo> PanelBackend::catalogue() const {
    // One snapshot of the state serves all rows, so limits and availability in one list belong
    // together. The fixed list is copied and only the fields that depend on the state are
    // replaced.
    const PanelState now = s_.parameters.state();
    QList<ParameterInfo> out = catalogue_;
    for (int i = 0; i < out.size(); ++i) {
        const ParameterRow& row = kParameterRows[i];
        if (row.kind == orvex::ParameterKind::Number) {
            const ValueLimits limits = LimitsNow(row, now);
            out[i].minimum = limits.low;
            out[i].maximum = limits.high;
        }
        out[i].available = Available(row, now);
        for (ChoiceMember& m : out[i].members)
            m.available = MemberAvailable(row, m.value, now);
    }
    return out;
}

void PanelBackend::noteCatalogue() {
    // The full list is rebuilt and compared, because a change of one setting may or may not move
    // the limits of another. The new copy is stored before the signal goes out, so a receiver that
    // causes another check is compared with the list just announced. The signal carries no data;
    // receivers fetch the list with catalogue().
    QList<ParameterInfo> now = catalogue();
    if (now == publishedCatalogue_)
        return;
    publishedCatalogue_ = std::move(now);
    emit catalogueChanged();
}

PanelInfo PanelBackend::info() const {
    PanelInfo i;
    i.version = QString::fromLatin1(orvex::kVersion);
    // Camera selection is tested first: a mode that has it is reported as multi_camera whether or
    // not replies are read. Only without it does repliesRead decide between two_way and one_way.
    const ControlModeRules rules = s_.rules();
    i.controlMode = rules.cameraSelection ? QStringLiteral("multi_camera")
                    : rules.repliesRead   ? QStringLiteral("two_way")
                                          : QStringLiteral("one_way");
    i.system = SettingText(s_.settings.system);
    if (rules.cameraSelection) {
        // Index 0 is left out with camera selection and is the single camera listed without it,
        // under an empty ID.
        for (int c = 1; c < kCameras; ++c)
            i.cameras.append({c, s_.table.cameraIds[c]});
    } else {
        i.cameras.append({0, QString()});
    }
    i.currentCamera = s_.currentCamera;
    return i;
}

// The camera is ignored: the text depends on the parameter, the value and the TV system only. An
// unknown name gives a null string, not an error.
QString PanelBackend::displayText(int, const QString& name, const Value& value) const {
    const ParameterRow* row = FindParameter(name);
    if (!row)
        return QString();
    // Text has to be dealt with before the std::get<int> below, which throws when the variant
    // holds another type.
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    // A number exactly as its label shows it (" 18dB"), a choice by its button, on/off as ON/OFF.
    const TvSystem system = s_.settings.system;
    return row->kind == orvex::ParameterKind::Number
               ? ShownText(*row, std::get<int>(value), system)
               : ValueText(*row, std::get<int>(value), system);
}

int PanelBackend::currentCamera() const {
    return s_.currentCamera;
}

// Unknown names are left out without an error, so a caller finds them by comparing the keys of the
// answer with what it asked for. A name given twice appears once.
QMap<QString, Value> PanelBackend::get(int camera, const QStringList& names) const {
    QMap<QString, Value> out;
    for (const QString& n : names) {
        if (const ParameterRow* row = FindParameter(n))
            out.insert(n, s_.parameters.value(row->entry, camera));
    }
    return out;
}

QMap<QString, ParameterState> PanelBackend::states(int camera, const QStringList& names) const {
    QMap<QString, ParameterState> out;
    for (const QString& n : names) {
        // The camera ID is the unit's address, not a value the camera confirms.
        const ParameterRow* row = FindParameter(n);
        if (row && ConfirmedState::kept(row->entry))
            out.insert(n, stateOf(s_.confirmed.state(row->entry, camera)));
    }
    return out;
}

// Works in four steps: names and camera, the on-air guard, a trial that finds an order, and then
// the real sets. A failure in one of the first three returns before a value is set, with all
// failures found in that step and none from later ones. An empty map means that everything was
// accepted.
QMap<QString, Failure> PanelBackend::set(int camera, const QMap<QString, Value>& values,
                                         bool force) {
    // A named local lives until the function returns, so the guard check, the trial and the real
    // sets all run while it is in place. A temporary would be gone after this statement.
    const OnAirGuard::Forced forced(s_.onAir, force);
    QMap<QString, Failure> failed;
    QList<std::pair<EntryRef, Value>> wanted;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const ParameterRow* row = FindParameter(it.key());
        if (!row) {
            failed.insert(it.key(), failure(ErrorCode::UnknownParameter,
                                            QStringLiteral("no parameter \"%1\"").arg(it.key())));
            continue;
        }
        // Frames go to the current camera only; another camera is chosen first, as in the
        // window.
        if (camera != s_.currentCamera) {
            failed.insert(it.key(),
                          failure(ErrorCode::NotAvailable,
                                  QStringLiteral("camera %1 is not the current camera (%2); "
                                                 "camera.select chooses it")
                                      .arg(camera)
                                      .arg(s_.currentCamera)));
            continue;
        }
        // The map hands out its keys sorted, so gain.high comes before gain.max whatever order the
        // client wrote. That order says nothing about which value must be set first;
        // orderOfSetting() works it out.
        wanted.append({row->entry, it.value()});
    }
    if (!failed.isEmpty())
        return failed;
    // The on-air guard weighs each value against the table as it stands, before any trial.
    for (const auto& [entry, value] : wanted) {
        // Text entries and values that are not numbers are passed over here, as the guard compares
        // two numbers. A wrong type is left to the check in orderOfSetting().
        const int* n = std::get_if<int>(&value);
        if (!n || entry.isText())
            continue;
        // The guard is given the old and the new value. Once the trial has written the wanted
        // values into the table, the old one could no longer be read from it.
        if (const SetResult r = s_.onAir.refusesChange(
                entry, s_.currentCamera, EntryValue(s_.table, s_.currentCamera, entry), *n,
                orvex::Origin::Remote))
            failed.insert(QLatin1String(ParameterOf(entry).name),
                          failure(codeOf(r->reason), r->message));
    }
    if (!failed.isEmpty())
        return failed;
    const auto order = orderOfSetting(wanted, &failed);
    if (!failed.isEmpty())
        return failed;
    // A refusal here neither undoes the values set before it nor stops those after it, so the map
    // returned names just the values that were not taken.
    for (const auto& [entry, value] : order) {
        // The order was found to be accepted step by step; a refusal here is a rule the trial
        // did not see, and is reported rather than hidden.
        if (const SetResult r = s_.parameters.set(entry, value, orvex::Origin::Remote))
            failed.insert(QLatin1String(ParameterOf(entry).name),
                          failure(codeOf(r->reason), r->message));
    }
    return failed;
}

// All or nothing: each value is checked against the state the whole set produces (AUTO with
// paint in the same set refuses the paint, and so the set), then an order is found in which
// the service accepts every value where it lands (the AGC mode before the gain it puts in use,
// gain.max before a gain.high that needs room). Both are tried on the table itself, without a
// signal or a frame, and the table is put back before anything is set.
QList<std::pair<EntryRef, Value>> PanelBackend::orderOfSetting(
    const QList<std::pair<EntryRef, Value>>& wanted, QMap<QString, Failure>* failed) {
    const ParamTable kept = s_.table;
    // Puts the table back on each way out, including the successful one, where the trial has
    // already written the whole set. set() then starts from the untouched table.
    const auto restore = qScopeGuard([&] { s_.table = kept; });
    // Writes a number straight into the table, past the service. Text is not placed, so it is
    // checked but cannot influence the check of other values. The narrowing to 16 bits affects
    // only the trial table: refusal() is given the value as it was sent.
    const auto place = [this](EntryRef e, const Value& v) {
        if (const int* n = std::get_if<int>(&v); n && !e.isText())
            EntryValue(s_.table, s_.currentCamera, e) = static_cast<qint16>(*n);
    };
    const auto refusal = [this](EntryRef e, const Value& v) {
        return s_.parameters.check(e, v, orvex::Origin::Remote);
    };
    // All values are placed before the first is checked. In a joint loop an early value would be
    // judged against the old state of a later one and could be refused although the whole set
    // fits.
    for (const auto& [entry, value] : wanted)
        place(entry, value);
    for (const auto& [entry, value] : wanted) {
        if (const SetResult r = refusal(entry, value))
            failed->insert(QLatin1String(ParameterOf(entry).name),
                           failure(codeOf(r->reason), r->message));
    }
    if (!failed->isEmpty())
        return {};
    // The search for an order must begin at the state the real sets will meet, not at the finished
    // set the first pass left in the table.
    s_.table = kept;
    QList<std::pair<EntryRef, Value>> order, left = wanted;
    // Each round takes the first value accepted as things stand, places it and starts again from
    // the front, as it may have made room for one passed over. With gain.max at 6 and a set of
    // gain.high 9 and gain.max 12, gain.high is refused, gain.max is taken, and the next round
    // accepts gain.high. Each round removes one value or gives up, so three values need at most 3
    // + 2 + 1 = 6 checks.
    while (!left.isEmpty()) {
        qsizetype next = 0;
        while (next < left.size() && refusal(left[next].first, left[next].second))
            ++next;
        // No remaining value can go first, although the set as a whole passed: for example, two
        // values that each need the other in place. Only the values still left are reported, and
        // the order found so far is dropped.
        if (next == left.size()) {
            for (const auto& [entry, value] : left)
                failed->insert(QLatin1String(ParameterOf(entry).name),
                               failure(ErrorCode::NotAvailable,
                                       QStringLiteral("%1 cannot be set in one step with the "
                                                      "others; send them one by one")
                                           .arg(QLatin1String(ParameterOf(entry).name))));
            return {};
        }
        // Placed before takeAt() removes it from left; the next round has to see its effect in the
        // table.
        place(left[next].first, left[next].second);
        order.append(left.takeAt(next));
    }
    return order;
}

// An empty Outcome means success. Only FileLoad and BlockCancel fill result, and the caller may
// pass null when it does not want the details.
Outcome PanelBackend::run(const OperationRequest& r, QJsonObject* result) {
    const QString name = OperationName(r.operation);
    const OnAirGuard::Forced forced(s_.onAir, r.force);
    // Checked ahead of the switch because the calls for scenes, automatic set-up and blocks are
    // not told a camera. Without this check a request for camera 3 would be carried out on the
    // current one.
    if (onCurrentCamera(r.operation) && r.camera != s_.currentCamera) {
        return failure(ErrorCode::NotAvailable,
                       QStringLiteral("camera %1 is not the current camera (%2); camera.select "
                                      "chooses it")
                           .arg(r.camera)
                           .arg(s_.currentCamera));
    }
    switch (r.operation) {
        case Operation::CameraSelect:
            if (!multiCamera())
                return failure(ErrorCode::NotAvailable,
                               QStringLiteral("camera.select needs the multi-camera mode"));
            if (r.camera < 1 || r.camera > 8)
                return failure(ErrorCode::OutOfRange,
                               QStringLiteral("camera.select takes camera 1 to 8"));
            // Choosing the camera that is already current succeeds without doing anything, so no
            // refresh is announced.
            if (r.camera != s_.currentCamera) {
                SelectCamera(s_, r.camera);
                tableWasReplaced(orvex::Origin::Refresh);
            }
            return std::nullopt;
        case Operation::SceneRecall:
            if (const SetResult why = RecallScene(s_, r.scene, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            // Listeners learn that the working set was replaced before the values arrive one by
            // one, and can tell the two apart from a run of single edits.
            emit workingSetReplaced();
            s_.parameters.announceAll(orvex::Origin::Remote);
            return std::nullopt;
        case Operation::SceneStore:
            StoreScene(s_, r.scene);
            return std::nullopt;
        case Operation::SceneClear:
            if (const SetResult why = ClearScene(s_, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            emit workingSetReplaced();
            s_.parameters.announceAll(orvex::Origin::Remote);
            return std::nullopt;
        case Operation::ScenePreset:
            if (const SetResult why = PresetScene(s_, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            s_.parameters.announceAll(orvex::Origin::Remote);
            return std::nullopt;
        case Operation::AutoWhite:
            if (const SetResult why = StartAutoSetup(s_, AutoSetup::White, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            return std::nullopt;
        case Operation::AutoBlack:
            if (const SetResult why = StartAutoSetup(s_, AutoSetup::Black, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            return std::nullopt;
        case Operation::AutoShading:
            if (const SetResult why = StartAutoSetup(s_, AutoSetup::Shading, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            return std::nullopt;
        case Operation::BlockRead:
            if (!s_.rules().blockRead)
                return failure(ErrorCode::NotAvailable,
                               QStringLiteral("block.read needs a control mode in which the "
                                              "camera answers; this one only sends"));
            ReadAllSettings(s_);
            return std::nullopt;
        case Operation::BlockWrite:
            if (const SetResult why = WriteAllSettings(s_, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            return std::nullopt;
        case Operation::BlockCancel:
            return cancelBlocks(r, result);
        case Operation::EepromStore: {
            // Tagged as a block of its own, so its end can be told.
            const int block = s_.link.openBlock();
            StoreSettingsInCamera(s_);
            s_.link.closeBlock();
            // The block number stays usable after closeBlock(), which only ends the tagging. What
            // becomes of the frames is reported later through operationEvent, so the success
            // returned here does not mean that the camera has stored anything.
            watch_.watchFrames(Operation::EepromStore, r.camera, block);
            return std::nullopt;
        }
        case Operation::FileSave: {
            const QString problem = s_.saveDataFileQuietly();
            if (!problem.isEmpty())
                return failure(ErrorCode::Failed, problem);
            return std::nullopt;
        }
        case Operation::FileLoad: {
            // The guard is asked before the file is read, since loading replaces the table and a
            // refusal afterwards would come too late.
            if (const SetResult why = s_.onAir.permit(OnAirAction::FileLoad, orvex::Origin::Remote))
                return failure(codeOf(why->reason), why->message);
            QString note;
            QList<RefusedValue> refused;
            const QString problem = s_.loadDataFileQuietly(&note, &refused);
            if (!problem.isEmpty())
                return failure(ErrorCode::Failed, problem);
            // Values the file held but the load refused do not make the operation fail. They are
            // listed in the result, which replaces whatever the object contained.
            if (result)
                *result = RefusedJson(refused, note);
            ReloadWorkingSet(s_);
            s_.parameters.setEditMark(false);
            // Announced last, after the working set is reloaded and the edit mark cleared, so that
            // receivers find the finished state when they read it.
            tableWasReplaced(orvex::Origin::File);
            return std::nullopt;
        }
        case Operation::CameraCopy:
            // An OperationRequest has no room for target cameras and groups; the copying itself is
            // done by copy().
            return failure(ErrorCode::Malformed,
                           QStringLiteral("camera.copy names its cameras and groups: from, to, "
                                          "groups (WebSocket)"));
    }
    return failure(ErrorCode::UnknownOperation, QStringLiteral("no operation %1").arg(name));
}

std::variant<int, Failure> PanelBackend::fadeToScene(int camera, int scene, double seconds,
                                                     bool force) {
    if (camera != s_.currentCamera)
        return failure(ErrorCode::NotAvailable,
                       QStringLiteral("camera %1 is not the current camera (%2); camera.select "
                                      "chooses it")
                           .arg(camera)
                           .arg(s_.currentCamera));
    // Rounded to whole milliseconds before the limits are applied: 12.3456 seconds becomes 12346
    // ms, and 0.0996 becomes 100 ms.
    const int ms = static_cast<int>(std::lround(seconds * 1000));
    if (ms < FadeEngine::kMinMs || ms > FadeEngine::kMaxMs || !IsSceneSlot(scene))
        return failure(ErrorCode::OutOfRange,
                       QStringLiteral("a fade takes 0.1 to 60 seconds and scene 1 to 4"));
    // On air a fade is held only for a switch it sets at once (bars, the camera mode).
    const OnAirGuard::Forced forced(s_.onAir, force);
    // Looked at before the fade number, so that a refusal by the guard reaches the client with its
    // own reason and not as the general message for a fade numbered 0.
    SetResult held;
    const int fade = FadeToScene(s_, scene, ms, orvex::Origin::Remote, &held);
    if (held)
        return failureOf(*held);
    if (fade == 0)
        return failure(ErrorCode::Failed, QStringLiteral("the fade could not start"));
    return fade;
}

// Serves as preview and as action. Without confirmed it returns the differences for each target
// camera and changes nothing; with confirmed it carries out the copy and adds what was sent,
// refused or held to the same list.
std::variant<QList<CopyTarget>, Failure> PanelBackend::copy(const CopyRequest& r) {
    QList<MatchGroup> groups;
    // No groups named means all groups.
    const QStringList names = r.groups.isEmpty() ? MatchGroupNames() : r.groups;
    for (const QString& name : names) {
        const MatchGroupRow* g = FindMatchGroup(name);
        // One unknown name refuses the whole request. The message repeats at most 32 characters of
        // it, so a long name does not swell the answer.
        if (!g)
            return failure(ErrorCode::OutOfRange,
                           QStringLiteral("no group \"%1\"; the groups are %2")
                               .arg(name.left(32), MatchGroupNames().join(QStringLiteral(", "))));
        groups.append(g->group);
    }
    if (const auto why = CheckMatch(s_, r.from, r.to, groups))
        return failureOf(*why);
    // Zero is let through as a copy without a fade time, and any other time must keep the fade
    // limits. Rounding comes first, so 0.0004 seconds counts as zero.
    const int ms = static_cast<int>(std::lround(r.fadeSeconds * 1000));
    if (ms != 0 && (ms < FadeEngine::kMinMs || ms > FadeEngine::kMaxMs))
        return failure(ErrorCode::OutOfRange, QStringLiteral("a fade takes 0.1 to 60 seconds"));
    QList<CopyTarget> out;
    // The differences are collected before MatchCameras() runs, so even a confirmed copy reports
    // the values the targets had beforehand.
    for (int target : r.to) {
        CopyTarget t;
        t.camera = target;
        for (const MatchDifference& d : MatchDifferences(s_, r.from, target, groups))
            t.differences.append({QLatin1String(ParameterOf(d.entry).name), {d.now, d.copied}});
        out.append(t);
    }
    if (!r.confirmed)
        return out;
    const OnAirGuard::Forced forced(s_.onAir, r.force);
    const QList<MatchOutcome> done =
        MatchCameras(s_, r.from, r.to, groups, ms, orvex::Origin::Remote);
    // Outcomes are matched to targets by position, which relies on MatchCameras() answering in the
    // order of r.to. The double bound keeps the index valid if it returns fewer or more.
    for (int i = 0; i < done.size() && i < out.size(); ++i) {
        const MatchOutcome& o = done.at(i);
        for (const MatchDifference& d : o.sent)
            out[i].sent << QLatin1String(ParameterOf(d.entry).name);
        for (const auto& [entry, why] : o.refused)
            out[i].refused.insert(QLatin1String(ParameterOf(entry).name), failureOf(why));
        out[i].fade = o.fade;
        out[i].held = o.held.has_value();
    }
    return out;
}

// Joins what the signals carry with what the engine knows about the fade. Scene, source camera and
// progress are remembered in fades_ while the engine lists the fade, so the final note can still
// name them if it is no longer listed. A fade last seen at 40 percent and then stopped (-1) is
// reported as stopped at 40.
void PanelBackend::noteFade(int fade, int camera, int percent, const QString& state) {
    for (const FadeProgress& f : s_.fades.fades()) {
        if (f.id != fade)
            continue;
        FadeNote& known = fades_[fade];
        known.scene = f.scene;
        known.from = f.sourceCamera;
        known.progress = f.percent;
    }
    // A copy, so the entry can be removed below before the note is sent. For a fade never seen in
    // the engine's list this is a default note.
    FadeNote note = fades_.value(fade);
    note.fade = fade;
    note.camera = camera;
    note.progress = percent >= 0 ? percent : note.progress;
    note.state = state;
    if (state != QLatin1String("running"))
        fades_.remove(fade);
    emit fadeProgressed(note);
}

// Whoever connects to tableReplaced takes over the announcing: a single connection switches off
// the announceAll() here. Doing both would send the whole table to clients twice.
void PanelBackend::tableWasReplaced(orvex::Origin origin) {
    // The windows' refresh announces the table itself, once; without windows it is announced
    // here.
    if (isSignalConnected(QMetaMethod::fromSignal(&PanelBackend::tableReplaced)))
        emit tableReplaced(origin);
    else
        s_.parameters.announceAll(origin);
}

// count is the full number while values stops at 100 entries, so with 250 refused values a client
// sees count 250 and the first 100. A negative camera becomes null, a scene appears only when
// above 0, and message only when there is a note.
QJsonObject RefusedJson(const QList<RefusedValue>& refused, const QString& note) {
    constexpr int kListed = 100;
    QJsonArray values;
    for (int i = 0; i < refused.size() && i < kListed; ++i) {
        const RefusedValue& r = refused[i];
        QJsonObject v{{QStringLiteral("key"), r.key}, {QStringLiteral("value"), r.value}};
        v.insert(QStringLiteral("camera"), r.camera < 0 ? QJsonValue() : QJsonValue(r.camera));
        if (r.scene > 0)
            v.insert(QStringLiteral("scene"), r.scene);
        values.append(v);
    }
    QJsonObject out{{QStringLiteral("count"), int(refused.size())},
                    {QStringLiteral("values"), values}};
    if (!note.isEmpty())
        out.insert(QStringLiteral("message"), note);
    return {{QStringLiteral("refused"), out}};
}

Tally PanelBackend::tally(int camera) const {
    return s_.tally.lamp(camera);
}

// The rest of a box's block, of a camera's blocks, or of every block; what was sent stays sent.
Outcome PanelBackend::cancelBlocks(const OperationRequest& r, QJsonObject* result) {
    // A box number takes precedence over the camera. Without one, a negative camera selects every
    // block. The numbers are gathered first and cancelled afterwards, so the list is not walked
    // while cancel() may be changing it.
    QList<int> chosen;
    if (r.box != 0) {
        const LinkBoxes::Box* box = s_.linkBoxes.find(r.box);
        if (!box || !s_.blocks.find(box->block))
            return failure(ErrorCode::NotAvailable,
                           QStringLiteral("box %1 is not open or offers no block to cancel")
                               .arg(r.box));
        chosen << box->block;
    } else {
        for (const BlockOperations::Progress& p : s_.blocks.blocks()) {
            if (r.camera < 0 || p.camera == r.camera)
                chosen << p.block;
        }
    }
    for (int block : chosen)
        s_.blocks.cancel(block);
    // Having nothing to cancel for a camera is a success with a count of 0, whereas a box that
    // offers no block is refused above.
    if (result)
        result->insert(QStringLiteral("cancelled"), static_cast<int>(chosen.size()));
    return std::nullopt;
}

// Builds a fresh snapshot from the services on each call. Only the last timeout comes from
// members, because it is an event that onExchange() has to record as it passes.
LinkState PanelBackend::linkState() const {
    LinkState state;
    state.online = !s_.offline();
    state.queueLength = s_.link.queueLength();
    state.lastTimeout = lastTimeout_;
    state.lastTimeoutText = lastTimeoutText_;
    if (!state.online)
        state.reason = s_.port().failureDetail();
    for (const LinkBoxes::Box& b : s_.linkBoxes.open()) {
        // cancels stays empty unless the box's block is still found, the same test cancelBlocks()
        // applies, so a client can offer a cancel button just where the request would be accepted.
        LinkBoxInfo box{b.id, b.text, b.title, b.count, b.camera, QString(), b.opened, b.last};
        if (const std::optional<BlockOperations::Progress> block = s_.blocks.find(b.block))
            box.cancels = OperationName(OperationOfBlock(block->kind));
        state.boxes.append(box);
    }
    for (int camera : s_.answering.notAnswering()) {
        const CameraAnswering::Silence silence = s_.answering.silence(camera);
        state.notAnswering.append(SilentCamera{camera, silence.since, silence.why});
    }
    return state;
}

// Timeouts are recorded before the timer is started, as linkState() reads them when it fires.
// Other steps start it too, since the queue length may have changed. A timer already running is
// left alone, so a steady stream of steps cannot keep postponing the report.
void PanelBackend::onExchange(const LinkExchange& step) {
    if (step.kind == LinkExchange::AckTimedOut) {
        lastTimeout_ = QDateTime::currentDateTimeUtc();
        lastTimeoutText_ = QStringLiteral("No Acknowledge");
    } else if (step.kind == LinkExchange::AnswerTimedOut) {
        lastTimeout_ = QDateTime::currentDateTimeUtc();
        lastTimeoutText_ = QStringLiteral("No Answer");
    }
    if (!linkTimer_.isActive())
        linkTimer_.start();
}

// Sends only real differences. The published copy is updated before the signal, and the signal is
// given the local one, so a receiver that leads back here cannot change the state being delivered.
void PanelBackend::noteLinkState() {
    const LinkState now = linkState();
    if (now == published_)
        return;
    published_ = now;
    emit linkStateChanged(now);
}

}  // namespace orvex::api
