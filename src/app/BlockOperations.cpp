/*
 * Follows blocks of queued frames from start to end and reports their progress as text and
 * signals. run() has the link tag the frames and records how many there are; each later step of
 * the link schedules a recount, which compares that total with what is still pending. A block
 * leaves the list either there, when nothing is pending, or through a cancel, and in both cases
 * before its ending is announced.
 */
#include "app/BlockOperations.h"

namespace orvex {

BlockOperations::BlockOperations(Link& link, QObject* parent) : QObject(parent), link_(link) {
    recount_.setSingleShot(true);
    recount_.setInterval(0);
    connect(&recount_, &QTimer::timeout, this, &BlockOperations::recount);
}

// The total is taken once, after closeBlock(), and stays fixed; progress is measured against it.
int BlockOperations::run(BlockKind kind, const std::function<void()>& fill, int scene) {
    const int block = link_.openBlock();
    fill();
    link_.closeBlock();
    const int total = link_.pendingInBlock(block);
    if (total == 0)
        return 0;
    // The first frame found stands for the whole block, so fill() should queue frames for one
    // camera only. It stays -1 when the queue shows no frame of the block.
    int camera = -1;
    for (const QueuedFrame& f : link_.queue().frames()) {
        if (f.block == block) {
            camera = f.intent.camera;
            break;
        }
    }
    blocks_.append(Progress{kind, scene, block, total, 0, camera});
    emit progressChanged();
    return block;
}

QString BlockOperations::doingText(BlockKind kind, int scene) {
    switch (kind) {
        case BlockKind::Read:
            return tr("Reading");
        case BlockKind::Write:
            return tr("Writing");
        case BlockKind::Scene:
            return scene > 0 ? tr("Sending scene %1").arg(scene) : tr("Sending the scene");
        case BlockKind::Preset:
            return tr("Sending PRESET");
    }
    return QString();
}

QString BlockOperations::nameText(BlockKind kind, int scene) {
    switch (kind) {
        case BlockKind::Read:
            return tr("Read");
        case BlockKind::Write:
            return tr("Write");
        case BlockKind::Scene:
            return scene > 0 ? tr("Scene %1").arg(scene) : tr("Scene");
        case BlockKind::Preset:
            return tr("PRESET");
    }
    return QString();
}

QString BlockOperations::progressText() const {
    if (blocks_.isEmpty())
        return QString();
    // The oldest block is the one shown. With three blocks and the first at 12 of 32, a read gives
    // "Reading 12 / 32 (2 more waiting)".
    const Progress& p = blocks_.front();
    QString text = tr("%1 %2 / %3").arg(doingText(p.kind, p.scene)).arg(p.done).arg(p.total);
    if (blocks_.size() > 1)
        text += tr(" (%n more waiting)", nullptr, static_cast<int>(blocks_.size()) - 1);
    return text;
}

void BlockOperations::onExchange(const LinkExchange& step) {
    // Steps outside a block carry 0 and change no count. Several steps in one event-loop turn
    // share one recount.
    if (step.block != 0 && !blocks_.isEmpty() && !recount_.isActive())
        recount_.start();
}

void BlockOperations::recount() {
    bool changed = false;
    for (int i = 0; i < blocks_.size();) {
        Progress& p = blocks_[i];
        // Whatever is no longer pending counts as done: 32 in total with 20 pending gives 12.
        const int done = p.total - link_.pendingInBlock(p.block);
        if (done != p.done) {
            p.done = done;
            changed = true;
        }
        if (done >= p.total) {
            // Taken out as a copy, since p refers into the list. The next block moves to index i,
            // so the loop continues without advancing.
            const Progress last = blocks_.takeAt(i);
            emit finished(tr("%1: %2 / %3 done")
                              .arg(nameText(last.kind, last.scene))
                              .arg(last.done)
                              .arg(last.total),
                          false);
            emit ended(last, false);
            changed = true;
            continue;
        }
        ++i;
    }
    if (changed)
        emit progressChanged();
}

void BlockOperations::cancelAll() {
    if (blocks_.isEmpty())
        return;
    recount_.stop();
    // The list is emptied before the first signal goes out, so a slot that asks running() or
    // find() no longer sees these blocks.
    const QList<Progress> running = blocks_;
    blocks_.clear();
    for (const Progress& p : running)
        cancelled(p);
    emit progressChanged();
    emit queueShortened();
}

bool BlockOperations::cancel(int block) {
    for (int i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].block == block) {
            cancelled(blocks_.takeAt(i));
            emit progressChanged();
            emit queueShortened();
            return true;
        }
    }
    return false;
}

std::optional<BlockOperations::Progress> BlockOperations::find(int block) const {
    for (const Progress& p : blocks_) {
        // 0 is what run() returns for an empty block, so it never matches.
        if (block != 0 && p.block == block)
            return p;
    }
    return std::nullopt;
}

// Expects p to be off the list already. The count comes before cancelBlock(), because dropped
// frames are no longer pending and would pass as done.
void BlockOperations::cancelled(Progress p) {
    const int done = p.total - link_.pendingInBlock(p.block);
    const int dropped = link_.cancelBlock(p.block);
    p.done = done;
    emit finished(tr("%1 cancelled at %2 / %3; %4 not sent")
                      .arg(nameText(p.kind, p.scene))
                      .arg(done)
                      .arg(p.total)
                      .arg(dropped),
                  true);
    emit ended(p, true);
}

}  // namespace orvex
