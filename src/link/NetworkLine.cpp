/*
 * Converts between the text of a network line and its scheme, host and port. Parsing checks the
 * scheme first, then lets QUrl split the text, and text() writes the parts back in one uniform
 * form, which NetworkPort compares to recognise the same line.
 */
#include "link/NetworkLine.h"

#include <QUrl>

namespace orvex {

QString NetworkLine::text() const {
    const QString h =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (kind == Rfc2217 ? QStringLiteral("rfc2217://") : QStringLiteral("tcp://")) + h +
           QLatin1Char(':') + QString::number(port);
}

bool LooksLikeNetworkLine(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive);
}

bool ParseNetworkLine(const QString& text, NetworkLine* out, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString t = text.trimmed();
    if (!LooksLikeNetworkLine(t))
        return fail(QStringLiteral("a network line is tcp://host:port or rfc2217://host:port"));
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("no host name in \"%1\"").arg(t));
    // A lone trailing slash is tolerated.
    if (!url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("only host and port belong in \"%1\"").arg(t));
    // A missing port comes back as -1 and fails the same range check as 0.
    const int port = url.port(-1);
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("no port number (1 to 65535) in \"%1\"").arg(t));
    // Filled locally, so a failed parse leaves *out untouched.
    NetworkLine line;
    line.kind = url.scheme().compare(QLatin1String("rfc2217"), Qt::CaseInsensitive) == 0
                    ? NetworkLine::Rfc2217
                    : NetworkLine::Raw;
    line.host = url.host();
    line.port = static_cast<quint16>(port);
    if (out)
        *out = line;
    return true;
}

}  // namespace orvex
