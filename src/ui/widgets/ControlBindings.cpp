/*
 * Ties a window's widgets to parameters through a table of rows and carries values both ways. The
 * constructor finds each row's widgets, connects the control's signals and last builds the
 * confirmation marks, which read the finished rows. An operator's change goes from a slot made in
 * connectRow() to the service, whose changed signal returns to onChanged() and fills the affected
 * rows through show(); refresh() fills the whole table. Both hold the FillGuard meanwhile, so that
 * the signals raised by filling are not taken for the operator's and stored again.
 */
#include "widgets/ControlBindings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/Session.h"
#include "model/ParameterRules.h"
#include "model/ParameterText.h"
#include "widgets/ConfirmationMarks.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

template <typename T>
T* lookUp(QObject* root, const char* name,
          Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    // Both class and name must match: a widget of the right name but another class counts as
    // missing.
    T* found = root->findChild<T*>(QLatin1String(name), options);
    if (!found)
        qFatal("binding: no control %s in %s", name, qPrintable(root->objectName()));
    return found;
}

// A value that holds no int, such as a text, counts as 0; showResolved() calls this for text boxes
// too and then reads their string separately.
int numberIn(const ParameterValue& v) {
    const int* n = std::get_if<int>(&v);
    return n ? *n : 0;
}

}  // namespace

ControlBindings::ControlBindings(Session& session, FillGuard& guard, QWidget* root,
                                 const Binding* first, const Binding* last, QObject* parent)
    : QObject(parent), s_(session), guard_(guard) {
    for (const Binding* row = first; row != last; ++row) {
        Resolved r{row, nullptr, nullptr, {}};
        if (row->kind == ControlKind::Options) {
            // The groups belong to the window object itself, beside its widgets.
            r.control =
                lookUp<QButtonGroup>(root->window(), row->control, Qt::FindDirectChildrenOnly);
        } else {
            r.control = lookUp<QWidget>(root, row->control);
        }
        if (row->label)
            r.label = lookUp<QLabel>(root, row->label);
        const ParameterRow& p = ParameterOf(row->parameter);
        if (row->switched) {
            for (const QString& name :
                 QString::fromLatin1(row->switched).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                r.switched.append(lookUp<QWidget>(root, qPrintable(name)));
        } else if (p.conditions != kAlways) {
            // Without a widget to switch, showAvailability() would have no way to show that the
            // parameter cannot be set.
            qFatal("binding: %s can be switched off but names no widget to show it", row->control);
        }
        // Several rows may name the same frame. showAvailability() sets it once for each of them,
        // so with different conditions the last row would win; equal conditions make the order
        // irrelevant. Comparing with the rows resolved so far covers each pair once.
        for (const Resolved& other : rows_) {
            for (QWidget* w : r.switched) {
                if (other.switched.contains(w) &&
                    ParameterOf(other.row->parameter).conditions != p.conditions)
                    qFatal("binding: %s and %s switch one widget by different rules", row->control,
                           other.row->control);
            }
        }
        // A bar spans what its parameter takes.
        if (row->kind == ControlKind::Bar)
            static_cast<QScrollBar*>(r.control)->setRange(p.low, p.high);
        rows_.append(r);
        // Connected only after setRange(), which may move the bar into its new range and raise
        // valueChanged; no slot of this row hears that.
        connectRow(r);
    }
    connect(&s_.parameters, &ParameterService::changed, this, &ControlBindings::onChanged);
    marks_ = new ConfirmationMarks(s_, *this, this);
}

// The one pattern of every control: nothing while the panel fills its controls itself, else
// the new value goes to the service, which stores, marks, queues and announces it.
void ControlBindings::connectRow(const Resolved& r) {
    // The slots keep this pointer and not r, which is a local of the constructor's loop; the row
    // itself lives in the table.
    const Binding* row = r.row;
    ParameterService& service = s_.parameters;
    switch (row->kind) {
        case ControlKind::Bar:
            connect(static_cast<QScrollBar*>(r.control), &QScrollBar::valueChanged, this,
                    [this, row, &service](int position) {
                        if (!guard_.sending())
                            return;
                        // Asked after the guard, so the filter sees the operator's moves only.
                        // When it returns true, the service is not told of the position.
                        if (barFilter_ && barFilter_(*row, position))
                            return;
                        service.set(row->parameter, position, Origin::Operator);
                    });
            break;
        case ControlKind::Options:
            // Going from member 2 to member 5 raises idToggled for both, 2 released and 5 pressed;
            // only the pressed one carries the new value. The order of the tests matters, since
            // service.set() acts as soon as it is evaluated.
            connect(static_cast<QButtonGroup*>(r.control), &QButtonGroup::idToggled, this,
                    [this, row, &service](int index, bool pressed) {
                        // A change held on air leaves the group showing the value in force.
                        if (pressed && guard_.sending() &&
                            service.set(row->parameter, index, Origin::Operator))
                            show(*row, Origin::Refresh);
                    });
            break;
        case ControlKind::Check:
            // As with the groups, a true result from service.set() puts the box back to the stored
            // value. show() holds the guard, so the toggle this raises does not come back here as
            // a new change.
            connect(static_cast<QCheckBox*>(r.control), &QCheckBox::toggled, this,
                    [this, row, &service](bool ticked) {
                        if (guard_.sending() &&
                            service.set(row->parameter, ticked ? 1 : 0, Origin::Operator))
                            show(*row, Origin::Refresh);
                    });
            break;
        case ControlKind::Spin: {
            // Spin arrows come from the user only: they are not guarded.
            auto* spin = static_cast<SpinButton*>(r.control);
            connect(spin, &SpinButton::SpinUp, this, [row, &service] {
                service.step(row->parameter, row->upStep, Origin::Operator);
            });
            // The down arrow is the exact opposite: with an upStep of -1, up steps by -1 and down
            // by +1.
            connect(spin, &SpinButton::SpinDown, this, [row, &service] {
                service.step(row->parameter, -row->upStep, Origin::Operator);
            });
            break;
        }
        case ControlKind::Text:
            break;
    }
}

// The text depends on the system setting as well as on the value. Nothing here watches that
// setting, so a label follows a change of it the next time its row is shown.
QString ControlBindings::labelText(const Binding& row, int v) const {
    return ShownText(ParameterOf(row.parameter), v, s_.settings.system);
}

// The caller must hold the guard, because setting a bar, group or check box raises the same
// signals as the operator's hand. labelsOnly does not hold back option groups and check boxes:
// they are set either way.
void ControlBindings::showResolved(const Resolved& r, bool labelsOnly) {
    const Binding& row = *r.row;
    const ParameterValue v = s_.parameters.value(row.parameter);
    const int n = numberIn(v);
    const bool lockScan = ParameterOf(row.parameter).form == ValueForm::LockScan;
    if (r.label && !(labelsOnly && lockScan)) {
        r.label->setText(labelText(row, n));
        // Spin displays and the lock-scan text are painted at once, before anything is sent.
        if (row.kind == ControlKind::Spin || lockScan)
            r.label->repaint();
    }
    switch (row.kind) {
        case ControlKind::Bar:
            if (!labelsOnly)
                static_cast<QScrollBar*>(r.control)->setValue(n);
            break;
        case ControlKind::Options:
            // A value without a member leaves the whole group unpressed.
            SelectMember(static_cast<QButtonGroup*>(r.control), n);
            break;
        case ControlKind::Check:
            // Only 1 ticks the box; any other number clears it.
            static_cast<QCheckBox*>(r.control)->setChecked(n == 1);
            break;
        case ControlKind::Text:
            if (!labelsOnly) {
                const QString* text = std::get_if<QString>(&v);
                // A value that is not a string empties the box.
                static_cast<QLineEdit*>(r.control)->setText(text ? *text : QString());
            }
            break;
        // A spin button has no position to set; its value stands in the label written above.
        case ControlKind::Spin:
            break;
    }
}

void ControlBindings::refresh(bool labelsOnly) {
    // Held to the end of the function, so whatever afterShown_ sets on bound controls is not sent
    // either.
    const FillGuard::Scope filling = guard_.fill();
    for (const Resolved& r : rows_) {
        showResolved(r, labelsOnly);
        if (afterShown_)
            afterShown_(*r.row, Origin::Refresh);
    }
    showAvailability();
}

void ControlBindings::showAvailability() {
    // Taken once, so that all rows are judged by the same state of the panel.
    const PanelState now = s_.parameters.state();
    const quint8 holding = ConditionsNow(now);
    for (const Resolved& r : rows_) {
        const ParameterRow& p = ParameterOf(r.row->parameter);
        const bool on = Available(p, now);
        for (QWidget* w : r.switched)
            w->setEnabled(on);
        // A member with a rule of its own (AES: a DC lens) follows that rule alone; its group's
        // frame says the rest.
        if (p.guardedMember >= 0 && r.row->kind == ControlKind::Options) {
            // All of the member's condition bits must hold: if it needs 0110, then 0111 enables it
            // and 0010 does not. Qt still keeps the member disabled while its frame is.
            if (QAbstractButton* member =
                    static_cast<QButtonGroup*>(r.control)->button(p.guardedMember))
                member->setEnabled((holding & p.memberConditions) == p.memberConditions);
        }
    }
}

void ControlBindings::show(const Binding& row, Origin origin) {
    const Resolved* r = resolved(row);
    if (!r)
        return;
    // The scope restores what it found. When afterShown_ calls show() during a refresh(), the
    // guard therefore stays held after this one ends.
    const FillGuard::Scope filling = guard_.fill();
    showResolved(*r, false);
    if (afterShown_)
        afterShown_(row, origin);
}

// What the service announces reaches the controls; a refresh or a loaded file is shown by the
// refresh that follows it.
void ControlBindings::onChanged(EntryRef parameter, int, const ParameterValue&, Origin origin) {
    // Whoever changed the camera mode, the AGC mode or the lens type, and however (a scene
    // recall refreshes only the main window), the controls they switch follow at once.
    if (DecidesConditions(parameter))
        showAvailability();
    if (origin == Origin::Refresh || origin == Origin::File)
        return;
    // Runs through all rows without stopping at the first match, since a parameter may have more
    // than one control, each with its own Shows rule.
    for (const Resolved& r : rows_) {
        if (r.row->parameter != parameter || r.row->shows == Shows::OnRefresh)
            continue;
        if (r.row->shows == Shows::NotAnswers && origin == Origin::CameraAnswer)
            continue;
        show(*r.row, origin);
    }
}

// Finds a row by address, so callers must pass a row of this table, as rows() and rowOf() hand
// out; a copy gives nullptr. The result points into rows_, which does not change after the
// constructor.
const ControlBindings::Resolved* ControlBindings::resolved(const Binding& row) const {
    for (const Resolved& r : rows_) {
        if (r.row == &row)
            return &r;
    }
    return nullptr;
}

// The first row in table order wins where several show the parameter; nullptr when this window has
// none.
const Binding* ControlBindings::rowOf(EntryRef parameter) const {
    for (const Resolved& r : rows_) {
        if (r.row->parameter == parameter)
            return r.row;
    }
    return nullptr;
}

QWidget* ControlBindings::control(const Binding& row) const {
    const Resolved* r = resolved(row);
    // An option group is a QButtonGroup and no QWidget, so the cast would be wrong for it; group()
    // serves those rows.
    return r && row.kind != ControlKind::Options ? static_cast<QWidget*>(r->control) : nullptr;
}

QLabel* ControlBindings::label(const Binding& row) const {
    const Resolved* r = resolved(row);
    return r ? r->label : nullptr;
}

// The pointers lead to the table's own rows, so they can be passed back to the look-ups by row.
QList<const Binding*> ControlBindings::rows() const {
    QList<const Binding*> out;
    for (const Resolved& r : rows_)
        out.append(r.row);
    return out;
}

// The counterpart of control(): for a row of this table exactly one of the two is not null, which
// lets ConfirmationMarks try one and then the other.
QButtonGroup* ControlBindings::group(const Binding& row) const {
    const Resolved* r = resolved(row);
    return r && row.kind == ControlKind::Options ? static_cast<QButtonGroup*>(r->control) : nullptr;
}

}  // namespace orvex::ui
