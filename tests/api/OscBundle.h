#pragma once

#include <QByteArray>
#include <QList>

namespace orvex::test {

// An OSC bundle of packets (messages or bundles), time tag "now".
inline QByteArray OscBundle(const QList<QByteArray>& elements) {
    QByteArray out("#bundle\0", 8);
    out += QByteArray(7, 0) + QByteArray(1, 1);
    for (const QByteArray& e : elements) {
        const quint32 n = static_cast<quint32>(e.size());
        out += char(n >> 24);
        out += char(n >> 16);
        out += char(n >> 8);
        out += char(n);
        out += e;
    }
    return out;
}

}  // namespace orvex::test
