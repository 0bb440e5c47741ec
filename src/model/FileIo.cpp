#include "model/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace orvex {

namespace {

QString TooLarge(const QString& path, qint64 size) {
    return path + QStringLiteral(": the file is too large (%1 bytes; at most %2 are read)")
                      .arg(size)
                      .arg(kMaxFileBytes);
}

}  // namespace

QString ReadWholeFile(const QString& path, QByteArray* contents) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return path + QStringLiteral(": not a file");
    if (info.size() > kMaxFileBytes)
        return TooLarge(path, info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": ") + file.errorString();
    // At most one byte past the limit, so that a file that grew since the check (or one whose
    // size the system does not tell) is refused as well, never read whole.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return path + QStringLiteral(": ") + file.errorString();
    if (bytes.size() > kMaxFileBytes)
        return TooLarge(path, qMax(file.size(), qint64(bytes.size())));
    *contents = std::move(bytes);
    return QString();
}

QString WriteWholeFile(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    // Unbuffered, so that a write the file system refuses (a full disk, a size limit) fails
    // here; buffered, it would fail only inside commit(), which renames the short file anyway.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return path + QStringLiteral(": ") + file.errorString();
    qint64 written = 0;
    while (written < contents.size()) {
        // A short write is retried: the next attempt either goes on or names the reason.
        const qint64 n = file.write(contents.constData() + written, contents.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();  // the temporary file goes with the QSaveFile
            return path + QStringLiteral(": ") + reason;
        }
        written += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return path + QStringLiteral(": ") + reason;
    }
    // What the file system holds, not what was handed over, decides.
    if (file.size() != contents.size()) {
        file.cancelWriting();
        return path + QStringLiteral(": only %1 of %2 bytes were written")
                          .arg(file.size())
                          .arg(contents.size());
    }
    if (!file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return QString();
}

QStringList RemoveSaveLeftovers(const QString& dir, const QStringList& names) {
    QStringList removed;
    QDir directory(dir.isEmpty() ? QStringLiteral(".") : dir);
    for (const QString& name : names) {
        const QRegularExpression leftover(QStringLiteral("^") + QRegularExpression::escape(name) +
                                          QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        const QStringList candidates = directory.entryList(
            {name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& candidate : candidates) {
            if (leftover.match(candidate).hasMatch() && directory.remove(candidate))
                removed << candidate;
        }
    }
    return removed;
}

}  // namespace orvex
