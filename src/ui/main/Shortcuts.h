#pragma once

#include <QList>
#include <QKeySequence>
#include <QObject>

class QAction;
class QWidget;

namespace orvex::ui {

class Form1;

// The keyboard shortcuts of the panel: Ctrl+1 to Ctrl+4 load the four scenes, Ctrl+R, Ctrl+W,
// Ctrl+S and Ctrl+L are the menus' Read, Write, Save and Load (each still asks first). They act
// in the main window and both detail windows, exactly as the mouse would, and never while a
// text box has the keyboard focus: the keys are the text box's then.
class Shortcuts : public QObject {
    Q_OBJECT
public:
    explicit Shortcuts(Form1& main);

    // Where they act besides the main window.
    void addWindow(QWidget* window);
    const QList<QAction*>& actions() const { return actions_; }

    static bool isTextBox(const QWidget* w);

private:
    QAction* add(const char* name, const QString& text, QKeyCombination key, void (*run)(Form1&));
    void followFocus(QWidget* now);

    Form1& main_;
    QList<QAction*> actions_;
};

}  // namespace orvex::ui
