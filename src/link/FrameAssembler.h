#pragma once

#include <QByteArray>
#include <QList>

#include "link/Frames.h"

namespace orvex {

// Finds what the camera sent in the bytes read from the line: its single-byte replies, its
// answer frames (checked, and decoded when good) and whatever lies outside them. Bytes in, a
// typed result out; a frame split over several reads is put together from them. Knows nothing
// of what is awaited: the link decides what each piece means.
class FrameAssembler {
public:
    struct Piece {
        enum Kind : quint8 {
            Ack,       // 06h
            Nak,       // 15h
            Answer,    // a good answer frame; answer holds its body
            BadFrame,  // a frame that failed its check (first byte, checksum)
            Noise,     // bytes outside any frame, in one run
        };
        Kind kind;
        QByteArray bytes;  // the frame or the noise as it came
        CameraAnswer answer;
    };

    // The pieces these bytes complete, in line order. The start of a frame whose rest has not
    // come yet is kept for the next call.
    QList<Piece> take(const QByteArray& bytes);

    // A frame start is kept whose remaining bytes have not come.
    bool partial() const { return partial_; }
    qsizetype buffered() const { return buffer_.size(); }
    // Gives up the kept frame start: its STX is handed back as dropped and the bytes behind it
    // are looked at again, so a stray STX with a large LEN cannot swallow what follows.
    QList<Piece> dropStart(QByteArray* dropped);
    void clear();

private:
    QList<Piece> scan();

    QByteArray buffer_;
    bool partial_ = false;
};

}  // namespace orvex
