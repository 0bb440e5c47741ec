#include "program/ApiWindows.h"

#include "api/PanelBackend.h"
#include "main/MainWindow.h"

namespace orvex {

void ShowRemoteOperations(api::PanelBackend& backend, ui::MainWindow& main) {
    // The working set is its scene again: the refresh presses the scene's button, as the
    // scene buttons leave it.
    QObject::connect(&backend, &api::PanelBackend::workingSetReplaced, &main,
                     [&main] { main.RefreshAll(); });
    QObject::connect(&backend, &api::PanelBackend::tableReplaced, &main,
                     &ui::MainWindow::showReplacedTable);
}

}  // namespace orvex
