// Every control of the panel's windows with its tooltip, from the binding rows, the parameter
// catalogue and the command tips.
#include <QAction>
#include <QMenu>

#include "ControlTips.h"
#include "main/MainWindow.h"

namespace orvex::ui {

void MainWindow::buildTooltips() {
    // This window and every window it owns (detail windows made later get theirs then).
    QList<QWidget*> windows{this};
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            windows << w;
    }
    addTooltips(windows);

    const CommandTips menus = MenuTips();
    for (QMenu* menu : {fileMenu, cameraMenu}) {
        menu->setToolTipsVisible(true);
        for (QAction* item : menu->actions()) {
            for (const CommandTip* c = menus.first; c != menus.last; ++c) {
                if (item->objectName() == QLatin1String(c->control))
                    item->setToolTip(QString::fromUtf8(c->text));
            }
        }
    }
}

void MainWindow::addTooltips(const QList<QWidget*>& windows) {
    const QList<CommandTips> commands = PanelCommandTips();
    auto commandsOf = [&commands](QWidget* window) -> const CommandTips* {
        for (const CommandTips& c : commands) {
            if (window->objectName() == QLatin1String(c.window))
                return &c;
        }
        return nullptr;
    };
    const BindingTable tables[] = {MainWindowBindings(), LensWindowBindings(),
                                   ProcessWindowBindings()};
    auto rowsOf = [&tables](QWidget* window) -> const BindingTable* {
        for (const BindingTable& t : tables) {
            if (window->objectName() == QLatin1String(t.window))
                return &t;
        }
        return nullptr;
    };
    for (QWidget* w : windows)
        controlTips_ << new ControlTips(s_, w, rowsOf(w), commandsOf(w));
}

}  // namespace orvex::ui
