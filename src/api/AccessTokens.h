#pragma once

#include <QByteArray>
#include <QString>

#include "api/RequestHandler.h"

namespace orvex::api {

// The two tokens that clients off the loopback present: one for the observe level, one for
// control. Each is 128 random bits from the system's generator, written as 32 hexadecimal
// digits into a file that only the user may read. Created when network access is first
// enabled, renewable at any time (the old tokens stop working at once).
class AccessTokens {
public:
    explicit AccessTokens(QString filePath = defaultPath());

    // In the user's configuration directory, next to the preferences.
    static QString defaultPath();

    // Reads the file, creating it with fresh tokens when it is missing or unreadable.
    // Returns false with a reason when the file cannot be written.
    bool ensure(QString* error = nullptr);
    // New tokens for both levels, written at once.
    bool renew(QString* error = nullptr);

    const QString& filePath() const { return path_; }
    QString observeToken() const { return QString::fromLatin1(observe_); }
    QString controlToken() const { return QString::fromLatin1(control_); }
    bool isLoaded() const { return !control_.isEmpty(); }

    // None for anything but one of the two tokens; every candidate costs the same time.
    AccessLevel levelFor(const QString& token) const;

    static QByteArray generate();

private:
    bool write(QString* error);

    QString path_;
    QByteArray observe_;
    QByteArray control_;
};

// Compares without leaving, at the first differing byte, a clue in the time taken.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

}  // namespace orvex::api
