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
    if (!file.open(QIODevice::WriteOnly))
        return path + QStringLiteral(": ") + file.errorString();
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return path + QStringLiteral(": ") + reason;
    }
    if (!file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return QString();
}

}  // namespace orvex
