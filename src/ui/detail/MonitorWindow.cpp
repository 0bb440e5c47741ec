#include "detail/MonitorWindow.h"

#include <QCloseEvent>
#include <QLabel>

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
    placeWindow(this, designRect.x(), designRect.y(), designRect.width(), designRect.height());
}

void MonitorWindow::showBytes(const QByteArray& bytes) {
    label_->setText(MonitorText(bytes));
    label_->repaint();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace orvex::ui
