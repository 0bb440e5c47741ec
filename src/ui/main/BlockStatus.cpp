#include "main/BlockStatus.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>

#include "app/BlockOperations.h"
#include "main/StatusNotes.h"

namespace orvex::ui {

BlockStatus::BlockStatus(BlockOperations& blocks, QStatusBar* bar, StatusNotes& notes,
                         QWidget* window)
    : QObject(bar),
      blocks_(blocks),
      notes_(notes),
      progress_(new QLabel(bar)),
      cancel_(new QPushButton(tr("Cancel"), bar)),
      cancelAction_(new QAction(tr("Cancel the running operation"), window)) {
    progress_->setObjectName(QStringLiteral("StatusProgress"));
    cancel_->setObjectName(QStringLiteral("StatusCancel"));
    cancelAction_->setObjectName(QStringLiteral("cancelBlockAction"));
    cancelAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelAction_->setShortcutContext(Qt::WindowShortcut);
    window->addAction(cancelAction_);
    bar->addWidget(progress_);
    bar->addWidget(cancel_);

    connect(cancel_, &QPushButton::clicked, &blocks_, &BlockOperations::cancelAll);
    connect(cancelAction_, &QAction::triggered, &blocks_, &BlockOperations::cancelAll);
    connect(&blocks_, &BlockOperations::progressChanged, this, &BlockStatus::update);
    connect(&blocks_, &BlockOperations::finished, this, [&notes](const QString& summary, bool) {
        notes.showBlockEnd(summary, QTime::currentTime());
    });
    update();
}

QString BlockStatus::progressText() const {
    return progress_->isHidden() ? QString() : progress_->text();
}

void BlockStatus::update() {
    const bool running = blocks_.running();
    notes_.setBlockRunning(running);
    progress_->setText(blocks_.progressText());
    progress_->setVisible(running);
    cancel_->setVisible(running);
    cancelAction_->setEnabled(running);
}

}  // namespace orvex::ui
