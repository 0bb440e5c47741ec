#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "link/TxQueue.h"

namespace orvex::test {

// Bytes written as hex text for a reader, spaces between them allowed: hex("02 04 30 18").
inline QByteArray hex(const QByteArray& text) {
    return QByteArray::fromHex(text);
}

// A frame as a reader checks it: "GG/AA D1 D2" for register frames, "61" for the store command,
// "48/00 'TEXT'" for a text frame; the addressing prefix of the control mode is left off.
inline QString FrameText(QByteArray frame) {
    if (frame.startsWith('\x06'))
        frame.remove(0, 1);
    if (frame.startsWith('\x01'))
        frame.remove(0, 4);
    if (frame.size() < 3 || frame.at(0) != '\x02')
        return QStringLiteral("?") + frame.toHex(' ');
    const QByteArray body = frame.mid(2, static_cast<quint8>(frame.at(1)));
    if (body.size() == 1)
        return QString::fromLatin1(body.toHex()).toUpper();
    const QString head = QStringLiteral("%1/%2")
                             .arg(quint8(body.at(0)), 2, 16, QLatin1Char('0'))
                             .arg(quint8(body.at(1)), 2, 16, QLatin1Char('0'))
                             .toUpper();
    if (quint8(body.at(0)) == 0x48) {
        return head + QStringLiteral(" '") + QString::fromLatin1(body.mid(2, body.size() - 3)) +
               QLatin1Char('\'');
    }
    if (body.size() == 2)
        return head;
    return head + QLatin1Char(' ') + QString::fromLatin1(body.mid(2).toHex(' ')).toUpper();
}

inline QStringList FrameTexts(const TxQueue& queue, int from = 0) {
    QStringList out;
    for (int i = from; i < queue.size(); ++i)
        out << FrameText(queue.at(i).bytes);
    return out;
}

inline QStringList FrameTexts(const QList<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& f : frames)
        out << FrameText(f);
    return out;
}

}  // namespace orvex::test
