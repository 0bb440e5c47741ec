#pragma once

#include <QString>

namespace orvex {

// A camera line reached over the network instead of a local serial device.
struct NetworkLine {
    enum Kind { Raw, Rfc2217 };
    Kind kind = Raw;
    QString host;
    quint16 port = 0;

    // "tcp://host:port" or "rfc2217://host:port", as the user writes it.
    QString text() const;
};

// True when the text names a network line at all (by its scheme), well formed or not.
bool LooksLikeNetworkLine(const QString& text);

// Parses "tcp://host:port" or "rfc2217://host:port" (a host name, an IPv4 address or an IPv6
// address in brackets, a port 1..65535, nothing else). On failure returns false and, when
// asked, says why in words for the user.
bool ParseNetworkLine(const QString& text, NetworkLine* out, QString* why = nullptr);

}  // namespace orvex
