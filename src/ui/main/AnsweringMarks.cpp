/*
 * Shows which cameras have stopped answering, on the buttons that choose them and in a permanent
 * label on the status bar. The constructor creates one overlay mark per button and ties refresh()
 * to the session's changed signal, so the display is rebuilt from the session's current state and
 * no copy of that state is kept here. The control mode decides what counts: with camera selection
 * the numbered cameras are shown, without it only the entry for camera 0.
 */
#include "main/AnsweringMarks.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include "app/Session.h"
#include "widgets/ButtonOverlay.h"

namespace orvex::ui {

namespace {

const QColor kSilent(0xC0, 0x00, 0x00);
constexpr int kMarkSize = 7;

// A small red cross in the top right corner of a CAMERA NO button: drawn over it, never in
// its way.
class Mark : public ButtonOverlay {
public:
    // place() is called here and not left to the base constructor, because placeIn() is virtual
    // and reaches this class's version only once the base part is built.
    explicit Mark(QAbstractButton* button) : ButtonOverlay(button) { place(); }

protected:
    QRect placeIn(const QRect& button) const override {
        // For a button 42 pixels wide the mark starts at x = 42 - 7 - 3 = 32, which leaves 3
        // pixels free at the right and at the top.
        return {button.width() - kMarkSize - 3, 3, kMarkSize, kMarkSize};
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kSilent, 2));
        // The ends lie one pixel inside the widget, from 1 to 5 for a size of 7, which leaves room
        // for the two-pixel pen.
        p.drawLine(1, 1, width() - 2, height() - 2);
        p.drawLine(width() - 2, 1, 1, height() - 2);
    }
};

QString clock(const QDateTime& utc) {
    return utc.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

AnsweringMarks::AnsweringMarks(Session& session, QStatusBar* bar,
                               const QList<QAbstractButton*>& buttons, QObject* parent)
    : QObject(parent), s_(session), status_(new QLabel(bar)), buttons_(buttons) {
    status_->setObjectName(QStringLiteral("StatusNotAnswering"));
    status_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    status_->setContentsMargins(4, 0, 4, 0);
    bar->addPermanentWidget(status_);
    status_->hide();
    for (int i = 0; i < buttons.size(); ++i) {
        // Marks are added in button order, so marks_[i] and buttons_[i] both belong to camera i +
        // 1; refresh() relies on that.
        auto* mark = new Mark(buttons[i]);
        mark->setObjectName(QStringLiteral("NotAnswering(%1)").arg(i + 1));
        marks_ << mark;
    }
    connect(&s_.answering, &CameraAnswering::changed, this, &AnsweringMarks::refresh);
    // The signal reports later changes only, so this first call shows cameras that are already
    // silent and hides the marks of the others.
    refresh();
}

void AnsweringMarks::refresh() {
    // The rules are read again on each call, so a change of control mode shows at the next
    // refresh.
    const bool multi = s_.rules().cameraSelection;
    for (int i = 0; i < marks_.size(); ++i) {
        const int camera = i + 1;
        const bool silent = multi && !s_.answering.answering(camera);
        marks_[i]->setVisible(silent);
        const CameraAnswering::Silence why = s_.answering.silence(camera);
        // An empty tooltip removes the old one once the camera answers. Time and reason go through
        // the two-string arg(), which replaces both in one pass, so a percent sign in the reason
        // is not taken for a placeholder.
        buttons_[i]->setToolTip(
            silent ? tr("Camera %1 is not answering since %2 (%3)")
                         .arg(camera)
                         .arg(clock(why.since), why.why)
                   : QString());
    }
    QList<int> silent;
    for (int camera : s_.answering.notAnswering()) {
        // With 0, 3 and 5 silent, camera selection gives "Cameras 3, 5 not answering"; without it
        // only 0 is kept and the text is "Camera not answering".
        if (multi ? camera > 0 : camera == 0)
            silent << camera;
    }
    if (silent.isEmpty()) {
        status_->hide();
        return;
    }
    QString text;
    if (!multi) {
        text = tr("Camera not answering");
    } else if (silent.size() == 1) {
        text = tr("Camera %1 not answering").arg(silent.first());
    } else {
        QStringList numbers;
        for (int c : silent)
            numbers << QString::number(c);
        text = tr("Cameras %1 not answering").arg(numbers.join(QStringLiteral(", ")));
    }
    // With several silent cameras the tooltip gives the time and reason of the first one in the
    // list only.
    const CameraAnswering::Silence first = s_.answering.silence(silent.first());
    status_->setToolTip(tr("Since %1 (%2); shown until the camera answers again")
                            .arg(clock(first.since), first.why));
    status_->setText(text);
    status_->show();
}

QString AnsweringMarks::statusText() const {
    // The label keeps its last text when refresh() hides it, so the hidden state is what tells
    // that nothing is being reported.
    return status_->isHidden() ? QString() : status_->text();
}

}  // namespace orvex::ui
