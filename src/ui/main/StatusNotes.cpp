/*
 * Fills the status line: three permanent labels for lasting facts, and the bar's timed message for
 * what was just done. While a block runs, done notes are held back in waiting_, since the progress
 * uses the line. The note comes out once, either joined to the block's summary or by itself when
 * the running flag falls.
 */
#include "main/StatusNotes.h"

#include <QLabel>
#include <QStatusBar>

namespace orvex::ui {

namespace {

QString clock(QTime when) {
    return when.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

StatusNotes::StatusNotes(QStatusBar* bar)
    : QObject(bar),
      bar_(bar),
      camera_(new QLabel(bar)),
      auto_(new QLabel(bar)),
      unconfirmed_(new QLabel(bar)) {
    bar->setObjectName(QStringLiteral("StatusLine"));
    bar->setSizeGripEnabled(false);
    bar->setContentsMargins(0, 0, kRightMargin, 0);
    camera_->setObjectName(QStringLiteral("StatusCamera"));
    auto_->setObjectName(QStringLiteral("StatusAuto"));
    unconfirmed_->setObjectName(QStringLiteral("StatusUnconfirmed"));
    bar->addPermanentWidget(unconfirmed_);
    unconfirmed_->hide();
    bar->addPermanentWidget(auto_);
    bar->addPermanentWidget(camera_);
    camera_->hide();
    auto_->hide();
}

void StatusNotes::showCamera(int number, const QString& id) {
    if (number <= 0) {
        camera_->clear();
        camera_->hide();
        return;
    }
    const QString shown = id.trimmed();
    camera_->setText(shown.isEmpty() ? tr("Camera %1 (no ID)").arg(number)
                                     : tr("Camera %1, ID %2").arg(number).arg(shown));
    camera_->show();
}

void StatusNotes::showAutoResult(const QString& title, const QString& text, QTime when) {
    // The three texts go in with one arg call, so a "%1" inside the title or result is not taken
    // for a placeholder.
    auto_->setText(tr("%1: %2 (%3)").arg(title, text, clock(when)));
    auto_->show();
}

void StatusNotes::showDone(const QString& what, QTime when) {
    const QString text = tr("%1 at %2").arg(what, clock(when));
    if (blockRunning_) {
        // Only the latest note is kept; a second one during the same block replaces the first.
        waiting_ = text;
        return;
    }
    bar_->showMessage(text, kDoneMs);
}

void StatusNotes::showBlockEnd(const QString& summary, QTime when) {
    QString text = tr("%1 at %2").arg(summary, clock(when));
    // A summary "A" at 10:00:05 with a note "B" from 10:00:03 reads "A at 10:00:05; B at
    // 10:00:03".
    if (!waiting_.isEmpty())
        text += QStringLiteral("; ") + waiting_;
    // Emptied so that a later setBlockRunning(false) does not replace the summary with the note
    // alone.
    waiting_.clear();
    bar_->showMessage(text, kDoneMs);
}

void StatusNotes::setBlockRunning(bool running) {
    blockRunning_ = running;
    if (running) {
        // The progress and its Cancel take the line; QStatusBar would draw them over a note.
        bar_->clearMessage();
    } else if (!waiting_.isEmpty()) {
        bar_->showMessage(waiting_, kDoneMs);
        waiting_.clear();
    }
}

void StatusNotes::showUnconfirmed(int unconfirmed, int failed) {
    // The first count decides alone: at 0 the label goes, whatever failed says. Counts 3 and 1
    // give "3 unconfirmed (1 failed)" in untranslated form.
    if (unconfirmed <= 0) {
        unconfirmed_->clear();
        unconfirmed_->hide();
        return;
    }
    QString text = tr("%n unconfirmed", nullptr, unconfirmed);
    if (failed > 0)
        text += tr(" (%n failed)", nullptr, failed);
    unconfirmed_->setText(text);
    unconfirmed_->show();
}

QString StatusNotes::unconfirmedText() const {
    // isHidden tells whether the label itself was hidden, so the text is still returned while the
    // window is not on screen.
    return unconfirmed_->isHidden() ? QString() : unconfirmed_->text();
}

QString StatusNotes::cameraText() const {
    return camera_->isHidden() ? QString() : camera_->text();
}
QString StatusNotes::autoText() const {
    return auto_->isHidden() ? QString() : auto_->text();
}
QString StatusNotes::doneText() const {
    // Empty again once the message has timed out or been cleared.
    return bar_->currentMessage();
}

}  // namespace orvex::ui
