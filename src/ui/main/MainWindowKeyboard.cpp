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
    // The menu items show their keys beside the designed captions. The keys themselves act
    // through the shortcuts above, in every window; on the items they act only while their
    // menu is open, so the two never compete for a key.
    const auto menuKeys = [this](const char* name, const QString& text, QAction* item,
                                 QKeyCombination keys) {
        shortcuts_->add(name, text, keys, [item] { item->trigger(); });
        item->setShortcut(QKeySequence(keys));
        item->setShortcutContext(Qt::WidgetShortcut);
    };
    menuKeys("readShortcut", tr("Camera, Read"), readItem, Qt::CTRL | Qt::Key_R);
    menuKeys("writeShortcut", tr("Camera, Write"), writeItem, Qt::CTRL | Qt::Key_W);
    menuKeys("saveShortcut", tr("File, Save"), saveItem, Qt::CTRL | Qt::Key_S);
    menuKeys("loadShortcut", tr("File, Load"), loadItem, Qt::CTRL | Qt::Key_L);
    // Detail windows made later are added as they are made.
    if (lensWindow_) {
        shortcuts_->addWindow(lensWindow_);
        shortcuts_->addWindow(processWindow_);
    }
}

}  // namespace orvex::ui
