#include "widgets/MessageBoxPrompter.h"

#include <QMessageBox>

namespace orvex::ui {

Prompter::Answer MessageBoxPrompter::MsgBox(const QString& text, Type type, const QString& title) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? AppTitle() : title);
    // A lone carriage return breaks the line in the panel's texts.
    QString shown = text;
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
    }
    if (type != Question)
        box.setStandardButtons(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? Ok : Cancel;
}

}  // namespace orvex::ui
