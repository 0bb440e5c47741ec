/*
 * Keeps one list of actions and one list of windows, and puts each action in each window whichever
 * of the two was added first. Every change of keyboard focus in the application switches all the
 * actions together: off in a text box, on elsewhere.
 */
#include "main/Shortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orvex::ui {

Shortcuts::Shortcuts(QWidget* owner) : QObject(owner), owner_(owner) {
    windows_ << owner;
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
}

QAction* Shortcuts::add(const char* name, const QString& text, QKeyCombination keys,
                        std::function<void()> run) {
    auto* a = new QAction(text, owner_);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(QKeySequence(keys));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, std::move(run));
    for (QWidget* w : windows_)
        w->addAction(a);
    actions_ << a;
    // A new action starts enabled; without this it would take keys from a text box that already
    // has the focus until the focus next moved.
    followFocus(QApplication::focusWidget());
    return a;
}

void Shortcuts::addWindow(QWidget* window) {
    windows_ << window;
    window->addActions(actions_);
}

bool Shortcuts::isTextBox(const QWidget* w) {
    if (!w)
        return false;
    // A combo box that only offers a list takes no typing, so shortcuts stay on there.
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

void Shortcuts::followFocus(QWidget* now) {
    const bool typing = isTextBox(now);
    for (QAction* a : actions_)
        a->setEnabled(!typing);
}

}  // namespace orvex::ui
