#pragma once

// The operator's adjustments as undo steps, one history per camera. A step is one adjustment,
// one gesture (a drag of a bar, a hold of a spin button: the changes of one parameter while a
// mouse button is held), or one whole-set operation (a scene recall, the preset, a data file
// loaded, the camera's values taken). Undo and redo send the values again through the parameter
// service, so the table, the windows and the camera follow as for the operator's own change.
// Changes from the camera's answers, refreshes and remote clients are not steps.
//
// Built on Qt's undo framework, which lives in QtGui; nothing here needs a window.

#include <QHash>
#include <QObject>
#include <QUndoGroup>
#include <QUndoStack>
#include <array>
#include <memory>
#include <optional>

#include "app/ParameterService.h"
#include "model/ParamTable.h"

namespace orvex {

class Session;
class ChangeCommand;

struct Change {
    EntryRef parameter;
    ParameterValue before;
    ParameterValue after;
};

// What a camera's values were at one moment: every parameter the history restores, the scene
// last loaded and, for a data file, the whole table.
struct ValuesSnapshot {
    int camera = 0;
    QList<ParameterValue> values;  // by catalogue row; the camera ID is not restored this way
    qint16 sceneNo = 0;
    std::shared_ptr<const ParamTable> table;  // whole-table steps only
};

class ParameterHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepLimit = 200;

    explicit ParameterHistory(Session& session, QObject* parent = nullptr);
    ~ParameterHistory() override;

    // The group whose active stack is the current camera's: Edit, Undo and Redo act on it.
    QUndoGroup& group() { return group_; }
    QUndoStack& stack(int camera);
    // Makes the current camera's history the active one (after a camera is chosen).
    void followCamera();
    void clear(int camera);

    // A gesture: while it lasts, changes of one parameter make one step.
    void beginGesture();
    void endGesture();

    // A whole-set operation: what changes between begin and commit is one step named text.
    // wholeTable: the step also restores the rest of the table (a data file). Nested calls join
    // the outermost.
    void beginBulk(const QString& text, bool wholeTable = false);
    void commitBulk();

    // Ends the step being gathered now; the event loop does it after the event that began it.
    void closeStep();

    // Restores a snapshot through the parameter service; used by the steps. Values that equal
    // the table's are not sent again, except those in resend.
    void restore(const ValuesSnapshot& snapshot, const QList<EntryRef>& resend = {});
    // The values of camera (the current one when -1).
    ValuesSnapshot snapshot(bool wholeTable, int camera = -1) const;

    // Sets values of camera (when it is the current one) through the parameter service, as
    // the operator would, without making a step of it.
    void apply(int camera, const QList<std::pair<EntryRef, ParameterValue>>& values);

    Session& session() { return s_; }
    // A fade's step is gone from its stack: its fade's end has nothing to complete.
    void forgetFadeStep(const QUndoCommand* step);
    bool replaying() const { return replaying_; }

signals:
    // A step put back values the parameter service does not announce (the scene last loaded,
    // other cameras' values): the windows should show the table again.
    void restoredInBulk(int camera);

private:
    // An operator's fade is one step on its camera's history, pushed when it begins so that
    // adjustments made while it runs come after it; it takes its values when the fade ends.
    void onFadeBegan(int fade, int camera, Origin origin, const QString& text);
    void onFadeEnded(int fade, int camera);
    void onReplaced(EntryRef parameter, int camera, const ParameterValue& before,
                    const ParameterValue& after, Origin origin);

    Session& s_;
    QUndoGroup group_;
    std::array<QUndoStack*, kCameras> stacks_{};
    quint64 gesture_ = 0;
    bool inGesture_ = false;
    std::unique_ptr<ChangeCommand> pending_;
    int pendingCamera_ = 0;
    bool closePosted_ = false;
    bool replaying_ = false;
    int bulkDepth_ = 0;
    QString bulkText_;
    std::optional<ValuesSnapshot> bulkBefore_;
    QHash<int, QUndoCommand*> fadeSteps_;  // by fade, while it runs
};

// A whole-set operation as one undo step, for the length of a scope.
class HistoryStep {
public:
    HistoryStep(ParameterHistory* history, const QString& text, bool wholeTable = false)
        : history_(history) {
        if (history_)
            history_->beginBulk(text, wholeTable);
    }
    ~HistoryStep() {
        if (history_)
            history_->commitBulk();
    }
    HistoryStep(const HistoryStep&) = delete;
    HistoryStep& operator=(const HistoryStep&) = delete;

private:
    ParameterHistory* history_;
};

// The name of a change: "R gain -10 → -4".
QString ChangeText(EntryRef parameter, const ParameterValue& before, const ParameterValue& after,
                   TvSystem system);

}  // namespace orvex
