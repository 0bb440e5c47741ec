#include "model/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace orvex {

namespace {

// As the system itself gives up on a chain of links.
constexpr int kMaxLinkHops = 40;

QString TooLarge(const QString& path, qint64 size) {
    return path + QStringLiteral(": the file is too large (%1 bytes; at most %2 are read)")
                      .arg(size)
                      .arg(kMaxFileBytes);
}

#ifdef Q_OS_UNIX

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file of this mode is, for the user; empty for a regular file.
QString KindOfFile(mode_t mode) {
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Follows path's links one by one (without opening anything) to what they lead to.
QString Resolve(const QString& path, Links links, QString* target) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT)
                return path + QStringLiteral(": ") + SystemReason(errno);
            *target = current;  // nothing there yet: a new file may go there
            return QString();
        }
        const QString shownPath =
            current == QFileInfo(path).absoluteFilePath()
                ? path
                : path + QStringLiteral(" (a link to %1)").arg(current);
        if (!S_ISLNK(st.st_mode)) {
            *target = current;
            const QString kind = KindOfFile(st.st_mode);
            if (kind.isEmpty())
                return QString();
            return shownPath + QStringLiteral(": ") + kind + QStringLiteral(", not a regular file");
        }
        if (links == Links::Refuse)
            return path + QStringLiteral(": a symbolic link; this file is never followed through "
                                         "a link");
        QByteArray next(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.constData(), next.data(), size_t(next.size()));
        if (n < 0)
            return path + QStringLiteral(": ") + SystemReason(errno);
        next.truncate(n);
        const QString step = QFile::decodeName(next);
        current = step.startsWith(QLatin1Char('/'))
                      ? step
                      : QFileInfo(current).absolutePath() + QLatin1Char('/') + step;
    }
    return path + QStringLiteral(": ") + SystemReason(ELOOP);
}

// Opens a file CheckFileTarget allowed without waiting on it, and makes sure that what was
// opened is still a regular file (it could have been swapped for a FIFO since).
QString OpenChecked(const QString& path, int flags, QFile* file, QIODevice::OpenMode mode) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return path + QStringLiteral(": ") + SystemReason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return path + QStringLiteral(": ") + SystemReason(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return path + QStringLiteral(": ") + KindOfFile(st.st_mode) +
               QStringLiteral(", not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file->setFileName(path);
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return path + QStringLiteral(": ") + file->errorString();
    }
    return QString();
}

#else

QString Resolve(const QString& path, Links links, QString* target) {
    const QFileInfo info(path);
    if (info.isSymLink() && links == Links::Refuse)
        return path + QStringLiteral(": a symbolic link; this file is never followed through "
                                     "a link");
    *target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    if (info.exists() && !info.isFile())
        return path + QStringLiteral(": not a regular file");
    return QString();
}

QString OpenChecked(const QString& path, int, QFile* file, QIODevice::OpenMode mode) {
    file->setFileName(path);
    if (!file->open(mode))
        return path + QStringLiteral(": ") + file->errorString();
    return QString();
}

#endif

}  // namespace

QString CheckFileTarget(const QString& path, Links links, QString* target) {
    QString resolved;
    const QString problem = Resolve(path, links, &resolved);
    if (target)
        *target = resolved;
    return problem;
}

QString ReadWholeFile(const QString& path, QByteArray* contents, Links links) {
    QString target;
    const QString problem = CheckFileTarget(path, links, &target);
    if (!problem.isEmpty())
        return problem;
    const QFileInfo info(target);
    if (info.size() > kMaxFileBytes)
        return TooLarge(path, info.size());
    QFile file;
#ifdef Q_OS_UNIX
    const int flags = O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0);
#else
    const int flags = 0;
#endif
    const QString error = OpenChecked(target, flags, &file, QIODevice::ReadOnly);
    if (!error.isEmpty())
        return error;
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

QString WriteWholeFile(const QString& path, const QByteArray& contents,
                       const WriteOptions& options) {
    QString target;
    const QString problem = CheckFileTarget(path, options.links, &target);
    if (!problem.isEmpty())
        return problem + QStringLiteral("; nothing was written to it");
    // The links resolved here, so that the rename replaces the regular file just checked.
    QSaveFile file(target);
    // Unbuffered, so that a write the file system refuses (a full disk, a size limit) fails
    // here; buffered, it would fail only inside commit(), which renames the short file anyway.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return path + QStringLiteral(": ") + file.errorString();
    if (options.ownerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return path + QStringLiteral(": ") + reason;
    }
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
    // Checked once more just before the rename: something else may have been put there since.
    const QString late = CheckFileTarget(target, Links::Refuse);
    if (!late.isEmpty()) {
        file.cancelWriting();
        return late + QStringLiteral("; nothing was written to it");
    }
    if (!file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    const QString synced = SyncDirectory(QFileInfo(target).absolutePath());
    if (!synced.isEmpty())
        return synced;
    return QString();
}

QString OpenForAppend(const QString& path, QFile* file) {
    QString target;
    const QString problem = CheckFileTarget(path, Links::Follow, &target);
    if (!problem.isEmpty())
        return problem + QStringLiteral("; nothing was written to it");
#ifdef Q_OS_UNIX
    const int flags = O_WRONLY | O_APPEND | O_CREAT;
#else
    const int flags = 0;
#endif
    return OpenChecked(target, flags, file,
                       QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

QString SyncDirectory(const QString& directory) {
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return directory + QStringLiteral(": ") + SystemReason(errno);
    const int r = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync a directory (EINVAL) keeps its entries its own way.
    if (r != 0 && error != EINVAL)
        return directory + QStringLiteral(": the directory could not be synced: ") +
               SystemReason(error);
#else
    Q_UNUSED(directory);
#endif
    return QString();
}

QStringList removeSaveLeftovers(const QString& dir, const QStringList& names) {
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
