#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QWidget;

namespace orvex::ui {

// Keyboard shortcuts that act in a set of windows exactly as the mouse would, and never while a
// text box has the keyboard focus: the keys are the text box's then.
class Shortcuts : public QObject {
    Q_OBJECT
public:
    explicit Shortcuts(QWidget* owner);

    QAction* add(const char* name, const QString& text, QKeyCombination keys,
                 std::function<void()> run);
    // Where they act besides the owner's window.
    void addWindow(QWidget* window);
    const QList<QAction*>& actions() const { return actions_; }

    static bool isTextBox(const QWidget* w);

private:
    void followFocus(QWidget* now);

    QWidget* owner_;
    QList<QWidget*> windows_;
    QList<QAction*> actions_;
};

}  // namespace orvex::ui
