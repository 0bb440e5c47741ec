#include "app/ParameterHistory.h"

#include <QTimer>
#include <QUndoCommand>

#include "app/Session.h"
#include "model/ParameterText.h"
#include "model/RegisterWrites.h"

namespace orvex {

namespace {

constexpr QChar kArrow(0x2192);

int slotOf(EntryRef p) {
    return static_cast<int>(&ParameterOf(p) - kParameterRows);
}

// The camera ID addresses the unit; it is never restored by sending it.
bool restorable(EntryRef p) {
    return p != EntryRef::cameraId();
}

QString shown(EntryRef p, const ParameterValue& v, TvSystem system) {
    if (const QString* text = std::get_if<QString>(&v))
        return ValueText(*text);
    return ValueText(p, std::get<int>(v), system);
}

// Sets each value through the service as the operator would. The camera mode goes first when
// it returns to MANUAL (the manual-only settings are refused in AUTO) and last when it goes to
// AUTO (AUTO takes those settings over).
void setAll(Session& s, QList<std::pair<EntryRef, ParameterValue>> values,
            const QList<EntryRef>& resend = {}) {
    const EntryRef mode = Scene::CamMode;
    std::stable_partition(values.begin(), values.end(), [&](const auto& v) {
        return v.first == mode && std::get<int>(v.second) == 0;
    });
    std::stable_partition(values.begin(), values.end(), [&](const auto& v) {
        return !(v.first == mode && std::get<int>(v.second) != 0);
    });
    for (const auto& [p, v] : values) {
        if (s.parameters.value(p) != v || resend.contains(p))
            s.parameters.set(p, v, Origin::Operator);
    }
}

}  // namespace

class ChangeCommand : public QUndoCommand {
public:
    ChangeCommand(ParameterHistory& h, int camera, quint64 gesture, const Change& c)
        : h_(h), camera_(camera), gesture_(gesture) {
        add(c);
    }

    void add(const Change& c) {
        for (Change& mine : changes_) {
            if (mine.parameter == c.parameter) {
                mine.after = c.after;
                rename();
                return;
            }
        }
        changes_.append(c);
        rename();
    }

    int id() const override {
        if (gesture_ == 0 || changes_.size() != 1)
            return -1;
        return 1 + slotOf(changes_.first().parameter);
    }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = dynamic_cast<const ChangeCommand*>(other);
        if (!o || o->camera_ != camera_ || o->gesture_ != gesture_ || o->changes_.size() != 1 ||
            changes_.size() != 1 || o->changes_.first().parameter != changes_.first().parameter)
            return false;
        changes_.first().after = o->changes_.first().after;
        rename();
        setObsolete(changes_.first().after == changes_.first().before);
        return true;
    }

    void undo() override {
        QList<std::pair<EntryRef, ParameterValue>> values;
        for (auto c = changes_.crbegin(); c != changes_.crend(); ++c)
            values.append({c->parameter, c->before});
        replay(values);
    }

    void redo() override {
        if (fresh_) {
            fresh_ = false;  // pushed after the change was made
            return;
        }
        QList<std::pair<EntryRef, ParameterValue>> values;
        for (const Change& c : changes_)
            values.append({c.parameter, c.after});
        replay(values);
    }

private:
    void replay(const QList<std::pair<EntryRef, ParameterValue>>& values) {
        h_.apply(camera_, values);
    }
    void rename() {
        // The operator's own change comes last; what a rule changed with it comes first.
        const Change& c = changes_.last();
        setText(ChangeText(c.parameter, c.before, c.after, h_.session().settings.system));
    }

    ParameterHistory& h_;
    int camera_;
    quint64 gesture_;
    QList<Change> changes_;
    bool fresh_ = true;
};

namespace {

class BulkCommand : public QUndoCommand {
public:
    BulkCommand(ParameterHistory& h, const QString& text, ValuesSnapshot before,
                ValuesSnapshot after)
        : QUndoCommand(text), h_(h), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override { h_.restore(before_); }
    void redo() override {
        if (fresh_) {
            fresh_ = false;
            return;
        }
        h_.restore(after_);
    }

private:
    ParameterHistory& h_;
    ValuesSnapshot before_;
    ValuesSnapshot after_;
    bool fresh_ = true;
};

// A fade: pushed when it begins, its end values taken when it ends. Undone while it runs, it
// stops the fade first.
class FadeCommand : public QUndoCommand {
public:
    FadeCommand(ParameterHistory& h, int fade, const QString& text, ValuesSnapshot before)
        : QUndoCommand(text), h_(h), fade_(fade), before_(std::move(before)) {}
    // Dropped by the stack (cleared, or past the step limit) while its fade may still run.
    ~FadeCommand() override { h_.forgetFadeStep(this); }

    void ended(ValuesSnapshot after) {
        after_ = std::move(after);
        fade_ = 0;
    }

    // What the fade changed is sent again even where the panel already shows it: choosing the
    // camera again shows its scene, while the camera holds the fade's values.
    void undo() override {
        if (fade_ != 0)
            h_.session().fades.stop(fade_);
        h_.restore(before_, changed());
    }
    void redo() override {
        if (fresh_) {
            fresh_ = false;
            return;
        }
        if (after_)
            h_.restore(*after_, changed());
    }

private:
    QList<EntryRef> changed() const {
        QList<EntryRef> out;
        for (int i = 0; after_ && i < before_.values.size() && i < after_->values.size(); ++i) {
            if (before_.values.at(i) != after_->values.at(i))
                out.append(kParameterRows[i].entry);
        }
        return out;
    }

    ParameterHistory& h_;
    int fade_;
    ValuesSnapshot before_;
    std::optional<ValuesSnapshot> after_;
    bool fresh_ = true;
};

}  // namespace

QString ChangeText(EntryRef p, const ParameterValue& before, const ParameterValue& after,
                   TvSystem system) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ParameterLabel(p), shown(p, before, system), kArrow, shown(p, after, system));
}

ParameterHistory::ParameterHistory(Session& session, QObject* parent)
    : QObject(parent), s_(session) {
    for (int c = 0; c < kCameras; ++c) {
        stacks_[c] = new QUndoStack(&group_);
        stacks_[c]->setUndoLimit(kStepLimit);
    }
    followCamera();
    connect(&s_.parameters, &ParameterService::replaced, this, &ParameterHistory::onReplaced);
    connect(&s_, &Session::cameraReadQueued, this, &ParameterHistory::clear);
    connect(&s_.fades, &FadeEngine::began, this, &ParameterHistory::onFadeBegan);
    connect(&s_.fades, &FadeEngine::ended, this, &ParameterHistory::onFadeEnded);
}

ParameterHistory::~ParameterHistory() {
    // The steps go while the record of the running fades' steps is still there.
    for (QUndoStack* stack : stacks_)
        stack->clear();
}

void ParameterHistory::forgetFadeStep(const QUndoCommand* step) {
    for (auto it = fadeSteps_.begin(); it != fadeSteps_.end();) {
        if (it.value() == step)
            it = fadeSteps_.erase(it);
        else
            ++it;
    }
}

QUndoStack& ParameterHistory::stack(int camera) {
    return *stacks_[qBound(0, camera, kCameras - 1)];
}

void ParameterHistory::followCamera() {
    QUndoStack* mine = &stack(s_.currentCamera);
    if (group_.activeStack() != mine)
        group_.setActiveStack(mine);
}

void ParameterHistory::clear(int camera) {
    closeStep();
    stack(camera).clear();
}

void ParameterHistory::beginGesture() {
    closeStep();
    ++gesture_;
    inGesture_ = true;
}

void ParameterHistory::endGesture() {
    closeStep();
    inGesture_ = false;
}

void ParameterHistory::closeStep() {
    if (!pending_)
        return;
    const int camera = pendingCamera_;
    stack(camera).push(pending_.release());
}

void ParameterHistory::apply(int camera, const QList<std::pair<EntryRef, ParameterValue>>& values) {
    if (s_.parameters.currentCamera() != camera)
        return;
    replaying_ = true;
    setAll(s_, values);
    replaying_ = false;
}

ValuesSnapshot ParameterHistory::snapshot(bool wholeTable, int camera) const {
    ValuesSnapshot snap;
    snap.camera = camera < 0 ? s_.parameters.currentCamera() : camera;
    for (const ParameterRow& row : kParameterRows)
        snap.values.append(s_.parameters.value(row.entry, snap.camera));
    if (snap.camera >= 0 && snap.camera < kCameras)
        snap.sceneNo = s_.table.chosenScenes[snap.camera];
    if (wholeTable)
        snap.table = std::make_shared<const ParamTable>(s_.table);
    return snap;
}

void ParameterHistory::restore(const ValuesSnapshot& snap, const QList<EntryRef>& resend) {
    const int cam = s_.parameters.currentCamera();
    if (cam != snap.camera || cam < 0 || cam >= kCameras)
        return;
    replaying_ = true;
    if (snap.table) {
        // Everything but what is sent below comes back silently, as the file brought it.
        ParamTable t = *snap.table;
        for (const ParameterRow& row : NumericParameters())
            EntryValue(t, cam, row.entry) = EntryValue(s_.table, cam, row.entry);
        t.cameraTitles[cam] = s_.table.cameraTitles[cam];
        s_.table = t;
    }
    s_.table.chosenScenes[cam] = snap.sceneNo;
    QList<std::pair<EntryRef, ParameterValue>> values;
    for (int i = 0; i < snap.values.size(); ++i) {
        const EntryRef p = kParameterRows[i].entry;
        if (restorable(p))
            values.append({p, snap.values.at(i)});
    }
    setAll(s_, values, resend);
    replaying_ = false;
    emit restoredInBulk(cam);
}

void ParameterHistory::beginBulk(const QString& text, bool wholeTable) {
    if (bulkDepth_++ > 0)
        return;
    closeStep();
    bulkText_ = text;
    bulkBefore_ = snapshot(wholeTable);
}

void ParameterHistory::commitBulk() {
    if (bulkDepth_ == 0 || --bulkDepth_ > 0)
        return;
    ValuesSnapshot before = std::move(*bulkBefore_);
    bulkBefore_.reset();
    ValuesSnapshot after = snapshot(static_cast<bool>(before.table));
    if (after.camera != before.camera)
        return;
    // A file step is kept even when this camera is unchanged: it replaced the other cameras.
    if (!before.table && before.values == after.values && before.sceneNo == after.sceneNo)
        return;
    followCamera();
    stack(before.camera)
        .push(new BulkCommand(*this, bulkText_, std::move(before), std::move(after)));
}

void ParameterHistory::onFadeBegan(int fade, int camera, Origin origin, const QString& text) {
    if (origin != Origin::Operator || camera < 0 || camera >= kCameras)
        return;
    closeStep();
    auto* step = new FadeCommand(*this, fade, text, snapshot(false, camera));
    fadeSteps_.insert(fade, step);
    stack(camera).push(step);
}

void ParameterHistory::onFadeEnded(int fade, int camera) {
    // None when the camera's history was cleared meanwhile.
    if (QUndoCommand* step = fadeSteps_.take(fade))
        static_cast<FadeCommand*>(step)->ended(snapshot(false, camera));
}

void ParameterHistory::onReplaced(EntryRef p, int camera, const ParameterValue& before,
                                  const ParameterValue& after, Origin origin) {
    if (origin != Origin::Operator || replaying_ || bulkDepth_ > 0 || before == after)
        return;
    // A fade's own steps make its one step.
    if (s_.fades.applying())
        return;
    if (camera < 0 || camera >= kCameras)
        return;
    followCamera();
    const Change change{p, before, after};
    // Changes made by one event (a setting and what its rule changed with it) are one step.
    if (pending_ && pendingCamera_ == camera) {
        pending_->add(change);
        return;
    }
    closeStep();
    pending_ = std::make_unique<ChangeCommand>(*this, camera, inGesture_ ? gesture_ : 0, change);
    pendingCamera_ = camera;
    if (!closePosted_) {
        closePosted_ = true;
        QTimer::singleShot(0, this, [this] {
            closePosted_ = false;
            closeStep();
        });
    }
}

}  // namespace orvex
