#include "link/TxQueue.h"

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
    if (tail.kind != frame.kind || tail.registerKey != frame.registerKey)
        return false;
    tail.bytes = frame.bytes;
    return true;
}

void TxQueue::DropHeadFrame() {
    if (!frames_.isEmpty())
        frames_.removeFirst();
}

}  // namespace orvex
