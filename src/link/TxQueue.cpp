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
    return true;
}

void TxQueue::DropHeadFrame() {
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

int TxQueue::removeBlock(int block, bool headInFlight) {
    if (block == 0 || frames_.isEmpty())
        return 0;
    const auto first = frames_.begin() + (headInFlight ? 1 : 0);
    const auto end = std::remove_if(first, frames_.end(),
                                    [block](const QueuedFrame& f) { return f.block == block; });
    const int removed = static_cast<int>(frames_.end() - end);
    frames_.erase(end, frames_.end());
    return removed;
}

}  // namespace orvex
