/*
 * Cuts the bytes from the line into pieces, keeping what is still undecided in one buffer between
 * calls. New bytes are added at the back, or a stale start is taken off the front, and the same
 * scan then runs again. After a scan the buffer is either empty or begins with the STX of an
 * unfinished frame.
 */
#include "link/FrameAssembler.h"

namespace orvex {

QList<FrameAssembler::Piece> FrameAssembler::take(const QByteArray& bytes) {
    buffer_.append(bytes);
    partial_ = false;
    return scan();
}

QList<FrameAssembler::Piece> FrameAssembler::dropStart(QByteArray* dropped) {
    *dropped = buffer_.left(1);
    buffer_.remove(0, 1);
    partial_ = false;
    return scan();
}

void FrameAssembler::clear() {
    buffer_.clear();
    partial_ = false;
}

QList<FrameAssembler::Piece> FrameAssembler::scan() {
    QList<Piece> out;
    QByteArray noise;
    // Noise is put out before the piece that ends it, which keeps the line order.
    auto flushNoise = [&] {
        if (!noise.isEmpty())
            out.append(Piece{Piece::Noise, noise, {}});
        noise.clear();
    };
    while (!buffer_.isEmpty()) {
        const char first = buffer_.at(0);
        if (first != STX && first != ACK && first != NAK) {
            noise.append(first);
            buffer_.remove(0, 1);
            continue;
        }
        flushNoise();
        if (first != STX) {
            out.append(Piece{first == ACK ? Piece::Ack : Piece::Nak, buffer_.left(1), {}});
            buffer_.remove(0, 1);
            continue;
        }
        // The 4 are STX, LEN and two checksum bytes: LEN 3 makes 7 bytes. The cast keeps a LEN
        // above 127 from turning negative; -1 means LEN has not come yet.
        const int length = buffer_.size() >= 2 ? static_cast<quint8>(buffer_.at(1)) + 4 : -1;
        if (length < 0 || length > buffer_.size()) {
            partial_ = true;
            break;
        }
        Piece frame{Piece::BadFrame, buffer_.left(length), {}};
        // The whole length goes even when the check fails, so a 06h inside a bad frame is not
        // taken for an ACK.
        buffer_.remove(0, length);
        if (CheckReplyFrame(frame.bytes, length) == 0) {
            frame.kind = Piece::Answer;
            // The body: GROUP, ADDRESS, then the data bytes.
            const QByteArray body = frame.bytes.mid(2, length - 4);
            // A frame with LEN 0 can still pass the check; it reads as group 0, address 0 and no
            // data.
            frame.answer.group = body.size() > 0 ? static_cast<quint8>(body.at(0)) : 0;
            frame.answer.address = body.size() > 1 ? static_cast<quint8>(body.at(1)) : 0;
            frame.answer.data = body.mid(2);
        }
        out.append(frame);
    }
    flushNoise();
    return out;
}

}  // namespace orvex
