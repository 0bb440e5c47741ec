/*
 * Keeps one non-modal message box on screen for each open box of the session's link, and passes
 * the operator's answer back. The session's box list signals opened, changed and closed with an
 * id; the id leads to the box data in the session and to the window in shown_. Opening builds the
 * window and then fills it through the same update that serves later changes. Closing can start on
 * either side, so each side takes the id out of shown_ before it goes on.
 */
#include "main/LinkBoxWindows.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "app/Session.h"
#include "widgets/MessageBoxPrompter.h"

namespace orvex::ui {

namespace {

// Types without a case of their own, Question among them, get no icon.
QMessageBox::Icon iconOf(Prompter::Type type) {
    switch (type) {
        case Prompter::Exclamation:
            return QMessageBox::Warning;
        case Prompter::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A lone carriage return breaks the line in the panel's texts.
QString shownLines(QString text) {
    // The pair must be replaced before the lone carriage return, or each pair would become two
    // line breaks. "A\r\nB\rC" becomes three lines with no blank one between them.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .trimmed();
}

}  // namespace

LinkBoxWindows::LinkBoxWindows(Session& session, QWidget* owner)
    : QObject(owner), s_(session), owner_(owner) {
    connect(&s_.linkBoxes, &LinkBoxes::opened, this, &LinkBoxWindows::open);
    connect(&s_.linkBoxes, &LinkBoxes::changed, this, &LinkBoxWindows::update);
    connect(&s_.linkBoxes, &LinkBoxes::closed, this, &LinkBoxWindows::closed);
}

void LinkBoxWindows::open(int id) {
    const LinkBoxes::Box* b = s_.linkBoxes.find(id);
    if (!b)
        return;
    // The box outlives this call because nothing waits for it. It lives on the heap and is deleted
    // once it has finished.
    auto* box = new QMessageBox(owner_);
    box->setObjectName(QStringLiteral("LinkBox"));
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(b->title.isEmpty() ? AppTitle() : b->title);
    box->setIcon(iconOf(b->type));
    box->setStandardButtons(QMessageBox::Ok);
    // Wide enough for the whole caption in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // An empty spacer in a new last row, spanning all columns, sets the least width without
        // adding height. The cast skips this step if the box has another kind of layout.
        grid->addItem(new QSpacerItem(MessageBoxPrompter::titleBarWidth(box->windowTitle()), 0,
                                      QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The box data is looked up again at the click, since the entry may be gone or belong to
    // another block by then. A click on OK passes through here without effect.
    connect(box, &QMessageBox::buttonClicked, this, [this, id](QAbstractButton* button) {
        if (button->objectName() == QLatin1String(kCancelBlockButton)) {
            if (const LinkBoxes::Box* b = s_.linkBoxes.find(id))
                s_.blocks.cancel(b->block);
        }
    });
    // Closed by OK, by its cancel button or by the window manager: the box is gone.
    connect(box, &QDialog::finished, this, [this, id, box] {
        // The window leaves the table before the session is told, so a closed signal that comes
        // back from close finds no window to close a second time.
        shown_.remove(id);
        box->deleteLater();
        s_.linkBoxes.close(id);
    });
    // This must come before update, which finds the window through shown_. Text and buttons are
    // then in place before the box appears.
    shown_.insert(id, box);
    update(id);
    box->show();
}

void LinkBoxWindows::update(int id) {
    // An id without a window gives nullptr here, so a change told after the window has gone is
    // ignored.
    QMessageBox* box = shown_.value(id);
    const LinkBoxes::Box* b = s_.linkBoxes.find(id);
    if (!box || !b)
        return;
    box->setText(shownLines(b->shownText()));
    QString camera;
    // The camera line needs the multi-camera rule and a number from 1 to kCameras - 1. Camera 3
    // with a blank ID gives "Camera 3", with the ID A12 "Camera 3, ID A12". Otherwise the text
    // stays empty and clears an earlier line.
    if (s_.rules().cameraSelection && b->camera > 0 && b->camera < kCameras) {
        const QString cameraId = s_.table.cameraIds[b->camera].trimmed();
        camera = cameraId.isEmpty() ? tr("Camera %1").arg(b->camera)
                                    : tr("Camera %1, ID %2").arg(b->camera).arg(cameraId);
    }
    box->setInformativeText(camera);
    // The button is found by its object name, so repeated updates reuse it and do not add another.
    QAbstractButton* cancel = box->findChild<QAbstractButton*>(QLatin1String(kCancelBlockButton));
    const std::optional<BlockOperations::Progress> block = s_.blocks.find(b->block);
    if (block && !cancel) {
        cancel = box->addButton(QString(), QMessageBox::DestructiveRole);
        cancel->setObjectName(QLatin1String(kCancelBlockButton));
    }
    if (block) {
        cancel->setText(tr("Cancel the rest of %1").arg(BlockOperations::nameText(block->kind,
                                                                                 block->scene)));
    } else if (cancel) {
        // The block has ended, so there is nothing left to cancel. Removing a button from the box
        // does not delete it; the delayed deletion keeps it alive while its own click may still be
        // running.
        box->removeButton(cancel);
        cancel->deleteLater();
    }
}

// The entry is taken out first. If the operator has already closed the window, there is none left
// and nothing happens.
void LinkBoxWindows::closed(int id) {
    if (QMessageBox* box = shown_.take(id))
        box->close();
}

}  // namespace orvex::ui
