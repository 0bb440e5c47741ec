#include "link/TxQueue.h"

#include <algorithm>

namespace orvex {

void TxQueue::append(QueuedFrame frame) {
    frames_.append(std::move(frame));
}

bool TxQueue::replaceTail(const QueuedFrame& frame, bool headInFlight) {
    if (frame.registerKey.isEmpty() || frames_.isEmpty())
        return false;
    if (frames_.size() == 1 && headInFlight)
        return false;
    QueuedFrame& tail = frames_.back();
    // A block's frame and an adjustment made beside it stay apart, so that cancelling the
    // block neither takes the adjustment with it nor leaves a block frame behind.
    if (tail.kind != frame.kind || tail.registerKey != frame.registerKey ||
        tail.block != frame.block)
        return false;
    tail.bytes = frame.bytes;
    tail.intent = frame.intent;
    return true;
}

void TxQueue::dropHead() {
    if (!frames_.isEmpty())
        frames_.removeFirst();
}

int TxQueue::countBlock(int block) const {
    if (block == 0)
        return 0;
    int n = 0;
    for (const QueuedFrame& f : frames_) {
        if (f.block == block)
            ++n;
    }
    return n;
}

QList<QueuedFrame> TxQueue::removeBlock(int block, bool headInFlight) {
    QList<QueuedFrame> removed;
    if (block == 0 || frames_.isEmpty())
        return removed;
    QList<QueuedFrame> kept;
    kept.reserve(frames_.size());
    for (qsizetype i = 0; i < frames_.size(); ++i) {
        if (frames_[i].block == block && !(headInFlight && i == 0))
            removed.append(std::move(frames_[i]));
        else
            kept.append(std::move(frames_[i]));
    }
    frames_ = std::move(kept);
    return removed;
}

}  // namespace orvex
