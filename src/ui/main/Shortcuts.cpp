#include "main/Shortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "main/Form1.h"

namespace orvex::ui {

namespace {

template <int N>
void loadScene(Form1& f) {
    // The click the mouse would give: a scene already pressed raises nothing.
    if (SSRibbon* b = f.LoadScene(N); b && b->isEnabled())
        b->click();
}

}  // namespace

Shortcuts::Shortcuts(Form1& main) : QObject(&main), main_(main) {
    add("sceneShortcut(1)", tr("Load scene 1"), Qt::CTRL | Qt::Key_1, &loadScene<1>);
    add("sceneShortcut(2)", tr("Load scene 2"), Qt::CTRL | Qt::Key_2, &loadScene<2>);
    add("sceneShortcut(3)", tr("Load scene 3"), Qt::CTRL | Qt::Key_3, &loadScene<3>);
    add("sceneShortcut(4)", tr("Load scene 4"), Qt::CTRL | Qt::Key_4, &loadScene<4>);
    add("readShortcut", tr("Camera, Read"), Qt::CTRL | Qt::Key_R,
        [](Form1& f) { f.BlockRead->trigger(); });
    add("writeShortcut", tr("Camera, Write"), Qt::CTRL | Qt::Key_W,
        [](Form1& f) { f.BlockWrite->trigger(); });
    add("saveShortcut", tr("File, Save"), Qt::CTRL | Qt::Key_S,
        [](Form1& f) { f.Save->trigger(); });
    add("loadShortcut", tr("File, Load"), Qt::CTRL | Qt::Key_L,
        [](Form1& f) { f.Load->trigger(); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
    followFocus(QApplication::focusWidget());
}

QAction* Shortcuts::add(const char* name, const QString& text, QKeyCombination key, void (*run)(Form1&)) {
    auto* a = new QAction(text, &main_);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, run] { run(main_); });
    main_.addAction(a);
    actions_ << a;
    return a;
}

void Shortcuts::addWindow(QWidget* window) {
    window->addActions(actions_);
}

bool Shortcuts::isTextBox(const QWidget* w) {
    if (!w)
        return false;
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
