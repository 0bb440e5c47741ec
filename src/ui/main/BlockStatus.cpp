/*
 * Combines the progress of block operations and fades into one status bar label with one way to
 * cancel. Signals from both engines lead to update(), which asks each engine for its state again,
 * so the signals themselves need carry no progress. End summaries take another path, straight to
 * the status notes with the current time. Both engines and the notes are held by reference and
 * must outlive this object, which the status bar owns.
 */
#include "main/BlockStatus.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>

#include "app/BlockOperations.h"
#include "app/FadeEngine.h"
#include "main/StatusNotes.h"

namespace orvex::ui {

BlockStatus::BlockStatus(BlockOperations& blocks, FadeEngine& fades, QStatusBar* bar,
                         StatusNotes& notes, QWidget* window)
    : QObject(bar),
      blocks_(blocks),
      fades_(fades),
      notes_(notes),
      progress_(new QLabel(bar)),
      cancel_(new QPushButton(tr("Cancel"), bar)),
      cancelAction_(new QAction(tr("Cancel the running operation"), window)) {
    progress_->setObjectName(QStringLiteral("StatusProgress"));
    cancel_->setObjectName(QStringLiteral("StatusCancel"));
    cancelAction_->setObjectName(QStringLiteral("cancelBlockAction"));
    cancelAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelAction_->setShortcutContext(Qt::WindowShortcut);
    // The action sits in no menu, so it has to be added to the window for its shortcut to work
    // there.
    window->addAction(cancelAction_);
    bar->addWidget(progress_);
    bar->addWidget(cancel_);

    connect(cancel_, &QPushButton::clicked, this, &BlockStatus::cancel);
    connect(cancelAction_, &QAction::triggered, this, &BlockStatus::cancel);
    connect(&blocks_, &BlockOperations::progressChanged, this, &BlockStatus::update);
    connect(&blocks_, &BlockOperations::finished, this, [&notes](const QString& summary, bool) {
        notes.showBlockEnd(summary, QTime::currentTime());
    });
    connect(&fades_, &FadeEngine::progressed, this, &BlockStatus::update);
    connect(&fades_, &FadeEngine::ended, this, &BlockStatus::update);
    connect(&fades_, &FadeEngine::finished, this,
            [&notes](const QString& summary) { notes.showBlockEnd(summary, QTime::currentTime()); });
    // Hides the label and the button and disables the action from the start when nothing is
    // running.
    update();
}

// Both engines are told to stop whichever is running. The controls are not touched here; they
// change when an engine's signal brings update() round again.
void BlockStatus::cancel() {
    fades_.stopAll();
    blocks_.cancelAll();
}

QString BlockStatus::progressText() const {
    // isHidden() tests the label's own flag, so the text is also returned while the main window
    // itself is not on screen.
    return progress_->isHidden() ? QString() : progress_->text();
}

void BlockStatus::update() {
    const bool running = blocks_.running() || fades_.running();
    notes_.setBlockRunning(running);
    QStringList texts;
    // Empty texts are dropped, so the separator appears only between two real ones, as in "Reading
    // 12 / 32; Fading to scene 2: 40 %".
    for (const QString& t : {blocks_.progressText(), fades_.progressText()}) {
        if (!t.isEmpty())
            texts << t;
    }
    progress_->setText(texts.join(QStringLiteral("; ")));
    progress_->setVisible(running);
    cancel_->setVisible(running);
    // A disabled action does not take the Esc key, so the key stays free for other uses while
    // nothing runs.
    cancelAction_->setEnabled(running);
}

}  // namespace orvex::ui
