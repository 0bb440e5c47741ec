#include "model/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvex {

QString ReadWholeFile(const QString& path, QByteArray* contents) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return path + QStringLiteral(": not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": ") + file.errorString();
    *contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return path + QStringLiteral(": ") + file.errorString();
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
    if (!file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return QString();
}

}  // namespace orvex
