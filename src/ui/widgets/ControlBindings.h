#pragma once

// Controls bound to parameters as data: one row per control says which parameter it shows and
// edits, where its value is written and in which form. One generic slot per kind of control
// hands the operator's change to the parameter service; the windows show what the service
// announces, and fill themselves from the table, by looping over their rows.

#include <QObject>
#include <QPointer>
#include <functional>

#include "app/ParameterService.h"
#include "model/RegisterMap.h"
#include "widgets/ControlArray.h"

class QButtonGroup;
class QLabel;
class QWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

class ConfirmationMarks;

enum class ControlKind : quint8 {
    Bar,      // a value bar; its position is the value
    Options,  // an option or picture-button group; the pressed member's index is the value
    Check,    // a check box: 0 clear, 1 ticked
    Spin,     // a spin button: each arrow press one step
    Text,     // a text box, filled by the refresh only; its Ok button is the window's
};

// Which changes a control shows besides the refresh.
enum class Shows : quint8 {
    Always,
    NotAnswers,  // waits for the next refresh after a camera answer
    OnRefresh,   // the refresh only (text boxes keep what the operator typed)
};

// One control of a window. Its range, its label's text and whether it is switched on come
// from the parameter's descriptor; the row only says where those go.
struct Binding {
    const char* control;  // design name; for an option group its array name
    EntryRef parameter;
    ControlKind kind;
    const char* label = nullptr;  // design name of the value label
    // The widgets whose enabled state shows whether the parameter can be set now: the frame
    // that holds the control (and what else the frame holds), or the control itself and its
    // caption; design names separated by blanks. nullptr: the control is never switched off.
    const char* switched = nullptr;
    qint8 upStep = 1;  // Spin: what the up arrow does to the value
    Shows shows = Shows::Always;
};

// Whether the panel is filling its controls itself, so that the change signals the filling
// raises neither store nor send. Nothing is sent before the first refresh of the start-up.
class FillGuard {
public:
    class Scope {
    public:
        explicit Scope(FillGuard& guard) : guard_(guard), was_(guard.filling_) {
            guard.filling_ = true;
        }
        ~Scope() { guard_.filling_ = was_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FillGuard& guard_;
        bool was_;
    };

    // Holds the guard until the returned scope ends; scopes nest.
    [[nodiscard]] Scope fill() { return Scope(*this); }
    bool sending() const { return started_ && !filling_; }
    // The first refresh has filled every window: from now on the controls send.
    void start() { started_ = true; }

private:
    bool filling_ = false;
    bool started_ = false;
};

// One window's rows, resolved to its widgets.
class ControlBindings : public QObject {
    Q_OBJECT
public:
    // Looks the controls up below root by their design names (a missing one is a fault of the
    // rows and ends the program at once). first..last stay valid for the program's life.
    ControlBindings(Session& session, FillGuard& guard, QWidget* root, const Binding* first,
                    const Binding* last, QObject* parent = nullptr);

    // Runs before the service takes a bar's new position; true when it dealt with it itself.
    using BarFilter = std::function<bool(const Binding&, int position)>;
    void setBarFilter(BarFilter filter) { barFilter_ = std::move(filter); }
    // Runs after a row's control showed a value: the window's rules that follow it.
    using AfterShown = std::function<void(const Binding&, Origin)>;
    void setAfterShown(AfterShown after) { afterShown_ = std::move(after); }

    // Fills every control from the table, in row order, holding the guard, and switches each
    // on or off. labelsOnly leaves the bars' positions, the lock-scan text and the text boxes
    // alone.
    void refresh(bool labelsOnly = false);
    // Switches every row's widgets on or off as the descriptors' rules say for what the
    // windows show now; an option group's members with conditions of their own too.
    void showAvailability();
    // Shows one row's value from the table, holding the guard.
    void show(const Binding& row, Origin origin);
    const Binding* rowOf(EntryRef parameter) const;
    QWidget* control(const Binding& row) const;
    QButtonGroup* group(const Binding& row) const;
    QLabel* label(const Binding& row) const;
    QList<const Binding*> rows() const;
    // The marks of the fields the camera has not confirmed, on every row.
    ConfirmationMarks* marks() const { return marks_; }

private:
    struct Resolved {
        const Binding* row;
        QObject* control;
        QLabel* label;
        QList<QWidget*> switched;
    };
    void connectRow(const Resolved& r);
    void showResolved(const Resolved& r, bool labelsOnly);
    void onChanged(EntryRef parameter, int camera, const ParameterValue& v, Origin origin);
    const Resolved* resolved(const Binding& row) const;
    QString labelText(const Binding& row, int v) const;

    Session& s_;
    FillGuard& guard_;
    QList<Resolved> rows_;
    BarFilter barFilter_;
    AfterShown afterShown_;
    ConfirmationMarks* marks_ = nullptr;
};

}  // namespace orvex::ui
