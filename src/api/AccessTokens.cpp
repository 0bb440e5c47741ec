#include "api/AccessTokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "model/FileIo.h"

namespace orvex::api {

namespace {

constexpr int kTokenBytes = 16;  // 128 bits
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool wellFormed(const QByteArray& token) {
    if (token.size() != kTokenBytes * 2)
        return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // The length is no secret (every token has 32 digits); the contents are.
    unsigned diff = static_cast<unsigned>(a.size() ^ b.size());
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

AccessTokens::AccessTokens(QString filePath) : path_(std::move(filePath)) {}

QString AccessTokens::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("orvex-control/api-tokens"));
}

QByteArray AccessTokens::generate() {
    quint32 words[kTokenBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), kTokenBytes).toHex();
}

bool AccessTokens::ensure(QString* error) {
    // Never through a link, and never anything but a regular file: a FIFO would hang the
    // start-up in open(), a link would let someone else choose the tokens.
    QByteArray text;
    if (ReadWholeFile(path_, &text, Links::Refuse).isEmpty()) {
        QByteArray observe, control;
        for (const QByteArray& raw : text.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("observe "))
                observe = line.mid(8).trimmed();
            else if (line.startsWith("control "))
                control = line.mid(8).trimmed();
        }
        if (wellFormed(observe) && wellFormed(control) && observe != control) {
            observe_ = observe;
            control_ = control;
            // Someone loosened the file: take it back to the user alone.
            if (QFile::permissions(path_) != kOwnerOnly &&
                !QFile::setPermissions(path_, kOwnerOnly)) {
                if (error)
                    *error = QStringLiteral("cannot restrict %1 to its owner").arg(path_);
                return false;
            }
            return true;
        }
    }
    return renew(error);
}

bool AccessTokens::renew(QString* error) {
    QByteArray observe = generate();
    QByteArray control = generate();
    while (control == observe)
        control = generate();
    const QByteArray oldObserve = observe_, oldControl = control_;
    observe_ = observe;
    control_ = control;
    if (!write(error)) {
        observe_ = oldObserve;
        control_ = oldControl;
        return false;
    }
    return true;
}

bool AccessTokens::write(QString* error) {
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(info.absolutePath());
        return false;
    }
    // The temporary file starts out readable by the owner only and replaces the old one whole;
    // a link, a device or a FIFO in its place is refused and left as it is.
    WriteOptions options;
    options.links = Links::Refuse;
    options.ownerOnly = true;
    const QString problem = WriteWholeFile(
        path_,
        "# Orvex Control API tokens. Keep this file to yourself.\n"
        "observe " + observe_ + "\ncontrol " + control_ + "\n",
        options);
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot write the tokens: ") + problem;
        return false;
    }
    return true;
}

AccessLevel AccessTokens::levelFor(const QString& token) const {
    const QByteArray given = token.toLatin1();
    // Both comparisons run every time, so the answer's timing tells nothing either.
    const bool control = !control_.isEmpty() && ConstantTimeEquals(given, control_);
    const bool observe = !observe_.isEmpty() && ConstantTimeEquals(given, observe_);
    if (control)
        return AccessLevel::Control;
    if (observe)
        return AccessLevel::Observe;
    return AccessLevel::None;
}

}  // namespace orvex::api
