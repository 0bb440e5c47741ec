/*
 * Shows the manual from the program's resources in a text view that fills its own window, loading
 * it once in the constructor and putting a line of plain text in its place if the resource cannot
 * be opened.
 */
#include "detail/ManualWindow.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace orvex::ui {

QString ManualWindow::resourcePath() {
    return QStringLiteral(":/help/manual.md");
}

ManualWindow::ManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(tr("Orvex Control manual"));
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("ManualText"));
    // Without this a click on a link would make the view load the target in place of the manual.
    text_->setOpenLinks(false);
    // The pictures beside the manual in the resources.
    text_->setSearchPaths({QStringLiteral(":/help")});
    QFile file(resourcePath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text_->setMarkdown(QString::fromUtf8(file.readAll()));
    else
        text_->setPlainText(tr("The manual is missing from this build."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(640, 600);
}

}  // namespace orvex::ui
