/*
 * Turns register requests into the bytes sent on the line and checks the frames that come back. A
 * body is made first, then wrapped with its length, checksum and any prefix the target's form
 * needs; the same checksum serves both directions. No state is kept, and input that is too long is
 * cut, not refused.
 */
#include "link/Frames.h"

namespace orvex {

namespace {

// LEN is one byte: the longest body a frame can carry.
constexpr int kMaxBody = 255;
// A text frame carries GROUP, ADDRESS, the text and a terminating 00h.
constexpr int kMaxText = kMaxBody - 3;

char lowByte(int v) {
    return static_cast<char>(v & 0xFF);
}

}  // namespace

QByteArray WriteBody(quint8 group, quint8 address, quint8 data1, quint8 data2) {
    QByteArray body = ReadBody(group, address);
    body.append(static_cast<char>(data1));
    body.append(static_cast<char>(data2));
    return body;
}

QByteArray BitsBody(quint8 group, quint8 address, int value, int shift, quint8 mask) {
    // The data go out as value, then mask. With shift 4 and mask 8Fh, 5 becomes 50h and is sent as
    // 50h 8Fh; 9 becomes 90h, of which only 10h passes. Shifting as unsigned keeps a negative
    // value well defined.
    const int shifted = static_cast<int>(static_cast<unsigned>(value) << (shift & 7));
    QByteArray body = ReadBody(group, address);
    body.append(lowByte(shifted & ~mask));
    body.append(static_cast<char>(mask));
    return body;
}

QByteArray ReadBody(quint8 group, quint8 address) {
    QByteArray body;
    body.append(static_cast<char>(group));
    body.append(static_cast<char>(address));
    return body;
}

QByteArray TextBody(quint8 group, quint8 address, const QString& text) {
    QByteArray body = ReadBody(group, address);
    // GROUP, ADDRESS, 252 text bytes and the 00h make exactly 255. A longer text would lose its
    // terminator when BuildFrame cuts the body.
    body.append(ToLineBytes(text).left(kMaxText));
    body.append('\0');
    return body;
}

int CheckReplyFrame(const QByteArray& frame, int n) {
    if (n < 4 || frame.size() < n || frame.at(0) != STX)
        return -1;
    // For n = 7 this sums bytes 1 to 4, LEN and a three-byte body. LEN is not compared with n, so
    // the caller must derive n from it.
    const quint16 expected = Checksum(frame.mid(1, n - 3));
    const quint16 got = static_cast<quint8>(frame.at(n - 2)) |
                        (static_cast<quint16>(static_cast<quint8>(frame.at(n - 1))) << 8);
    return expected == got ? 0 : -1;
}

quint8 AnswerGroupOf(quint8 requestGroup) {
    return requestGroup == kAutoSetupGroup ? requestGroup : static_cast<quint8>(requestGroup - 1);
}

QByteArray StoreBody() {
    return QByteArray(1, StoreCommandByte);
}

QByteArray CameraIdField(const QString& camId) {
    QByteArray id = ToLineBytes(camId);
    // "7" becomes two blanks and 7, "1234" becomes "234", and an empty ID three blanks.
    while (id.size() < 3)
        id.prepend(' ');
    return id.right(3);
}

quint16 Checksum(const QByteArray& summed) {
    quint32 sum = 0;
    // Bytes add as 0 to 255, never as negative chars: 02h, 23h and 10h sum to 35h, and the
    // complement is FFCAh.
    for (char c : summed)
        sum += static_cast<quint8>(c);
    return static_cast<quint16>(~sum & 0xFFFF);
}

QByteArray BuildFrame(const FrameTarget& target, const QByteArray& body) {
    const QByteArray payload = body.left(kMaxBody);
    QByteArray summed;
    QByteArray frame;
    if (target.form == FrameForm::MultiCamera) {
        const QByteArray id = CameraIdField(target.camId);
        frame.append(SOH);
        frame.append(id);
        // In this form the sum also covers the ID and STX, but not SOH; the other forms sum from
        // LEN on.
        summed.append(id);
        summed.append(STX);
    }
    summed.append(static_cast<char>(payload.size()));
    summed.append(payload);
    const quint16 ck = Checksum(summed);

    frame.append(STX);
    frame.append(static_cast<char>(payload.size()));
    frame.append(payload);
    // Low byte first, as CheckReplyFrame reads it: FFCAh goes out as CAh FFh.
    frame.append(static_cast<char>(ck & 0xFF));
    frame.append(static_cast<char>(ck >> 8));
    // Added last, so the leading 06h is not part of the checksum.
    if (target.form == FrameForm::OneWay)
        frame.prepend(ACK);
    return frame;
}

QString MonitorText(const QByteArray& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // Without the unsigned value, bytes from 80h up would index before the digit table.
        const auto b = static_cast<quint8>(c);
        text.append(QLatin1Char(digits[b >> 4]));
        text.append(QLatin1Char(digits[b & 0x0F]));
        text.append(QLatin1Char(' '));
    }
    return text;
}

QByteArray ToLineBytes(const QString& text) {
    // Characters outside Latin-1 are lost here, and FromLineBytes cannot bring them back.
    return text.toLatin1();
}

QString FromLineBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

}  // namespace orvex
