/*
 * Brings addresses to one form before they are compared or used as keys, since a dual-stack socket
 * reports an IPv4 peer as an IPv6 address.
 */
#include "api/PeerAddress.h"

namespace orvex::api {

QHostAddress PlainAddress(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

QString AddressKey(const QHostAddress& address) {
    return PlainAddress(address).toString();
}

bool IsLoopbackPeer(const QHostAddress& address) {
    const QHostAddress a = PlainAddress(address);
    return a == QHostAddress(QHostAddress::LocalHost) ||
           a == QHostAddress(QHostAddress::LocalHostIPv6);
}

QList<QHostAddress> ListenAddresses(const QHostAddress& address) {
    if (PlainAddress(address) == QHostAddress(QHostAddress::LocalHost))
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    return {address};
}

}  // namespace orvex::api
