#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace orvex::api {

// An IPv4 peer seen through an IPv6 socket (::ffff:192.0.2.7) as the IPv4 address it is.
QHostAddress PlainAddress(const QHostAddress& address);
// One text per peer for the tables kept per address.
QString AddressKey(const QHostAddress& address);
// This machine's own loopback, 127.0.0.1 or ::1: the addresses the servers listen on by
// default and the only peers that may be trusted without a token. Other 127/8 addresses are
// treated as any other host (and tests use 127.0.0.2 as one).
bool IsLoopbackPeer(const QHostAddress& address);
// What a listening address stands for: the loopback means both 127.0.0.1 and ::1 (::1 only
// where the machine has it), anything else itself.
QList<QHostAddress> ListenAddresses(const QHostAddress& address);

}  // namespace orvex::api
