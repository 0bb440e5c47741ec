#pragma once

#include <QByteArray>
#include <QList>

namespace orvex {

// What the sender of a frame knew when it queued it: the camera it is for, the fields it
// carries (numbered as the owner numbers them; the link only passes them on) and who asked.
// It travels with the frame, so nothing later has to guess it from the frame's bytes.
struct FrameIntent {
    int camera = -1;
    QList<quint16> fields;
    int origin = 0;
};

struct QueuedFrame {
    char kind = 'S';         // 'S' acknowledged only, 'R' an answer frame is awaited
    QByteArray bytes;        // exactly what goes on the line
    QByteArray registerKey;  // writes of one register field for one camera share this; empty =
                             // never merged
    int block = 0;           // the block operation that queued it (see Link::openBlock); 0 none
    bool cancelled = false;  // its block was cancelled while it was on the line
    quint8 group = 0;        // the register it writes or reads (0 for the store command)
    quint8 address = 0;
    FrameIntent intent;
};

// First-in, first-out list of frames waiting to be sent. The head is the next (or current) frame.
// It grows as needed: no command is ever refused or dropped for lack of room.
class TxQueue {
public:
    int size() const { return static_cast<int>(frames_.size()); }
    bool isEmpty() const { return frames_.isEmpty(); }
    const QueuedFrame& head() const { return frames_.front(); }
    const QueuedFrame& at(int i) const { return frames_.at(i); }  // 0-based; 0 is the head
    const QList<QueuedFrame>& frames() const { return frames_; }

    void append(QueuedFrame frame);

    // A write that only changes the value of the register field written by the frame at the tail:
    // the tail, not yet sent, takes the newer bytes (and what its sender knew) in place, so a bar
    // drag never builds a backlog.
    // Returns false (and leaves the queue as it was) when the tail cannot take it.
    bool replaceTail(const QueuedFrame& frame, bool headInFlight);

    void dropHead();
    void clear() { frames_.clear(); }

    // Frames of a block still waiting (the head included, sent or not).
    int countBlock(int block) const;
    // Removes the frames of a block, all but the head when the head is on the line; returns
    // them in queue order.
    QList<QueuedFrame> removeBlock(int block, bool headInFlight);
    QueuedFrame& head() { return frames_.front(); }

private:
    QList<QueuedFrame> frames_;
};

}  // namespace orvex
