/*
 * Shows a modal message box and turns the button pressed into the caller's answer. The type picks
 * icon and buttons, then the layout is widened to the title's measured width before exec() blocks
 * for the reply.
 */
#include "widgets/MessageBoxPrompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace orvex::ui {

int MessageBoxPrompter::titleBarWidth(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarExtra;
}

Prompter::Answer MessageBoxPrompter::MsgBox(const QString& text, Type type, const QString& title) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? AppTitle() : title);
    // A lone carriage return breaks the line in the panel's texts.
    QString shown = text;
    // The pair goes first: replacing lone returns before it would turn "\r\n" into two line
    // breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (type) {
        case Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case SaveQuestion:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Enter saves and Escape cancels, so dismissing the box isn't taken as No.
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    if (type != Question && type != SaveQuestion)
        box.setStandardButtons(QMessageBox::Ok);
    // At least as wide as the title bar needs for the whole caption: a short text ("Load file
    // ?") would give a box whose title the window manager cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // An extra bottom row across all columns, of no height of its own, forces the width
        // through the layout. With a caption 200 pixels wide in bold it asks for 310.
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Ok;
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        default:
            // Whatever is not Ok, Yes or No counts as Cancel, so callers get no go-ahead from an
            // unexpected result.
            return Cancel;
    }
}

}  // namespace orvex::ui
