#include "detail/MonitorWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>

#include "link/Frames.h"
#include "widgets/Design.h"

namespace orvex::ui {

MonitorWindow::MonitorWindow(const QString& objectName, const QString& caption,
                             const QString& labelName, QRect designRect, int labelWidth,
                             QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setFont(sansFont(8.25));
    label_ = makeLabel(this, labelName, QString(), twRect(120, 120, labelWidth, 255),
                       Qt::AlignLeft | Qt::AlignVCenter);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    label_->setFont(mono);
    // A frame longer than the strip goes on over more lines between the bytes.
    label_->setWordWrap(true);
    placeWindow(this, designRect.x(), designRect.y(), designRect.width(), designRect.height());
    designLabelHeight_ = label_->height();
    designHeight_ = height();
}

void MonitorWindow::showBytes(const QByteArray& bytes) {
    label_->setText(MonitorText(bytes));
    // The strip is as designed for the usual frames and grows downwards for a long one, so
    // every byte stays in sight; it shrinks back with the next short frame.
    const int lines = qMax(designLabelHeight_, label_->heightForWidth(label_->width()));
    if (lines != label_->height()) {
        label_->resize(label_->width(), lines);
        resize(width(), designHeight_ + lines - designLabelHeight_);
    }
    label_->repaint();
}

void MonitorWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace orvex::ui
