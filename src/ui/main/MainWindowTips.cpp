// Every control of the panel's windows with its tooltip, from the binding rows, the parameter
// catalogue and the command tips.
#include <QAction>
#include <QMenu>

#include "ControlTips.h"
#include "detail/LensWindow.h"
#include "detail/PreferencesDialog.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"

namespace orvex::ui {

void MainWindow::buildTooltips() {
    const QList<CommandTips> commands = PanelCommandTips();
    auto commandsOf = [&commands](QWidget* window) -> const CommandTips* {
        for (const CommandTips& c : commands) {
            if (window->objectName() == QLatin1String(c.window))
                return &c;
        }
        return nullptr;
    };
    const BindingTable mainRows = MainWindowBindings();
    const BindingTable lensRows = LensWindowBindings();
    const BindingTable processRows = ProcessWindowBindings();
    const struct {
        QWidget* window;
        const BindingTable* rows;
    } windows[] = {
        {this, &mainRows},       {lensWindow_, &lensRows}, {processWindow_, &processRows},
        {storeDialog_, nullptr}, {setupDialog_, nullptr},  {preferencesDialog_, nullptr},
    };
    for (const auto& w : windows)
        controlTips_ << new ControlTips(s_, w.window, w.rows, commandsOf(w.window));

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

}  // namespace orvex::ui
