/*
 * Builds checksummed answer frames and formats bytes, register names and camera IDs, with each
 * function depending only on its arguments.
 */
#include "Wire.h"

namespace orvex::camsim {

quint16 checksum(const QByteArray& covered) {
    quint32 sum = 0;
    // Plain char may be signed, so without the cast bytes from 0x80 up would lower the sum.
    for (char c : covered)
        sum += static_cast<quint8>(c);
    return static_cast<quint16>(0xFFFFu - (sum & 0xFFFFu));
}

QByteArray answerFrame(quint8 group, quint8 address, quint8 data1, quint8 data2) {
    QByteArray covered;
    // Counts the four bytes after it; the checksum covers this byte too, but not STX.
    covered.append(char(4));
    covered.append(char(group));
    covered.append(char(address));
    covered.append(char(data1));
    covered.append(char(data2));
    const quint16 ck = checksum(covered);
    QByteArray frame;
    frame.append(char(kStx));
    frame.append(covered);
    // Low byte first: a sum of 0x5F gives 0xFFA0, sent as A0 FF.
    frame.append(char(ck & 0xFF));
    frame.append(char(ck >> 8));
    return frame;
}

QString hexByte(quint8 b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString regName(quint8 group, quint8 address) {
    return hexByte(group) + QLatin1Char('/') + hexByte(address);
}

QByteArray lineId(const QByteArray& id) {
    QByteArray padded = id;
    // An empty ID becomes three blanks.
    while (padded.size() < kIdLength)
        padded.prepend(' ');
    return padded.right(kIdLength);
}

}  // namespace orvex::camsim
