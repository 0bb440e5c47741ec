#pragma once

// Tooltips of every control, in the operator's words. A control bound to a parameter says what
// the parameter's catalogue row means and, for a value, its range and current value in the form
// its label shows, and whether the camera holds it (the confirmed state and since when); a
// command says what it does. The text is made when the tooltip is asked for,
// so the value is the one the panel holds at that moment.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

#include "WindowBindings.h"

class QWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

// What a command control does. control is a design name, or an array's name for all its
// members ("%1" in the text stands for the member's index).
struct CommandTip {
    const char* control;
    const char* text;
};

struct CommandTips {
    const char* window;  // the window's design name
    const CommandTip* first;
    const CommandTip* last;
};

// The command tooltips of the windows and dialogs, by window.
QList<CommandTips> PanelCommandTips();
// The menu items' tooltips, by the items' design names.
CommandTips MenuTips();

// The tooltip of one bound control (for an option group, of its member memberIndex) with the
// parameter at value.
QString ParameterTip(const Binding& row, int value, TvSystem system,
                     const QString& memberWord = QString(), const QString& chosenWord = QString());

// Gives the controls of one window their tooltips and keeps them current.
class ControlTips : public QObject {
    Q_OBJECT
public:
    // rows may be empty (a dialog with commands only).
    ControlTips(Session& session, QWidget* window, const BindingTable* rows,
                const CommandTips* commands);

    // The text the control shows now; empty for a widget that is not a control here.
    QString tipFor(QWidget* control) const;
    // Every control this window gives a tooltip.
    QList<QWidget*> controls() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(QWidget* control, std::function<QString()> text);
    void addRow(const Binding& row);
    int valueOf(const Binding& row) const;
    QString withState(const Binding& row, QString tip) const;
    void followState(const Binding& row, QWidget* control);

    Session& s_;
    QWidget* window_;
    QHash<QWidget*, std::function<QString()>> tips_;
    // The window's widgets under their names (an option group's members under the group's,
    // with their index; -1 for a plain control), in the window's order. Taken at construction.
    struct Named {
        QWidget* widget;
        int index;
    };
    QHash<QString, QList<Named>> named_;
    // The bound controls whose tips carry their parameter's confirmed state.
    QList<std::pair<EntryRef, QPointer<QWidget>>> stated_;
};

}  // namespace orvex::ui
