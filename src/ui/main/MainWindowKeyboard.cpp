// The panel from the keyboard: the shortcuts of the scenes and the menus, in this window and
// both detail windows. The tab order is the order the controls are built in, frame by frame.
#include <QAction>

#include "detail/LensWindow.h"
#include "detail/ProcessWindow.h"
#include "main/MainWindow.h"
#include "main/Shortcuts.h"

namespace orvex::ui {

void MainWindow::buildShortcuts() {
    shortcuts_ = new Shortcuts(this);
    const char* sceneNames[] = {"sceneShortcut(1)", "sceneShortcut(2)", "sceneShortcut(3)",
                                "sceneShortcut(4)"};
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (int n = 1; n <= 4; ++n) {
        shortcuts_->add(sceneNames[n - 1], tr("Load scene %1").arg(n), Qt::CTRL | digits[n - 1],
                        [this, n] {
                            // The click the mouse would give: a scene already pressed raises
                            // nothing.
                            SSRibbon* b = sceneGroup(n);
                            if (b && b->isEnabled())
                                b->click();
                        });
    }
    shortcuts_->add("readShortcut", tr("Camera, Read"), Qt::CTRL | Qt::Key_R,
                    [this] { readItem->trigger(); });
    shortcuts_->add("writeShortcut", tr("Camera, Write"), Qt::CTRL | Qt::Key_W,
                    [this] { writeItem->trigger(); });
    shortcuts_->add("saveShortcut", tr("File, Save"), Qt::CTRL | Qt::Key_S,
                    [this] { saveItem->trigger(); });
    shortcuts_->add("loadShortcut", tr("File, Load"), Qt::CTRL | Qt::Key_L,
                    [this] { loadItem->trigger(); });
    shortcuts_->addWindow(lensWindow_);
    shortcuts_->addWindow(processWindow_);
}

}  // namespace orvex::ui
