/*
 * Finds who is using a serial device on Linux by walking /proc and by reading the lock files kept
 * for serial lines; elsewhere both queries come back empty. The process scan compares device
 * numbers, not names, so it finds a holder that opened the device through another link. The lock
 * query works from the text of the path alone, so the name handed in decides which file it looks
 * for. Both give a process in the same form, and nothing is remembered between calls: a result is
 * a snapshot that may be out of date when it is read.
 */
#include "link/DeviceHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace orvex {

namespace {

[[maybe_unused]] QString programOf(qint64 pid, const QString& name) {
    return QStringLiteral("%1 (process %2)")
        .arg(name.isEmpty() ? QStringLiteral("?") : name)
        .arg(pid);
}

#ifdef Q_OS_LINUX
// Pseudo-terminal slaves have majors 136 to 143; their number is what a master's fdinfo names.
int ptyIndex(dev_t rdev) {
    // Each major stands for a block of 256 slaves: 136:4 gives 4 and 137:4 gives 260. Any other
    // device gives -1, which turns off the far-end test in OtherHolders.
    const unsigned int major = ::major(rdev);
    if (major < 136 || major > 143)
        return -1;
    return static_cast<int>((major - 136) * 256 + ::minor(rdev));
}

QString commOf(const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

bool holdsMasterOf(const QString& pid, const QString& fd, int index) {
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, fd));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : info.readAll().split('\n')) {
        // The label is ten characters long, so "tty-index:", a tab and 4 leave 4 once trimmed. A
        // descriptor without such a line, or one closed in the meantime, counts as no match.
        if (line.startsWith("tty-index:"))
            return line.mid(10).trimmed().toInt() == index;
    }
    return false;
}
#endif

}  // namespace

QString CanonicalDevicePath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QStringList OtherHolders(const QString& devicePath) {
    QStringList out;
#ifdef Q_OS_LINUX
    struct stat device {};
    // stat() follows links, so st_rdev is the number of the device itself. A path that is missing
    // or not a character device has no holders to look for.
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return out;
    const int index = ptyIndex(device.st_rdev);
    const QString self = QString::number(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* p = ::readdir(proc)) {
        const QString pid = QString::fromLatin1(p->d_name);
        // /proc also lists entries that are not processes; those with a number for a name are. Our
        // own process is left out because the question is about others.
        if (pid == self || !pid.at(0).isDigit())
            continue;
        const QByteArray fdDir = "/proc/" + pid.toLatin1() + "/fd";
        DIR* fds = ::opendir(fdDir.constData());
        if (!fds)
            continue;  // gone, or not ours to look at
        // Both flags are gathered over all descriptors before deciding: a program may hold the
        // slave and its master, and either can turn up first.
        bool holds = false;
        bool farEnd = false;
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st {};
            if (::stat((fdDir + '/' + f->d_name).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            // On Linux 5:2 is the pseudo-terminal multiplexer, the same number for every master,
            // so only fdinfo can tell which slave a master belongs to.
            if (st.st_rdev == device.st_rdev)
                holds = true;
            else if (index >= 0 && ::major(st.st_rdev) == 5 && ::minor(st.st_rdev) == 2)
                farEnd = farEnd || holdsMasterOf(pid, QString::fromLatin1(f->d_name), index);
        }
        ::closedir(fds);
        if (holds && !farEnd)
            out << programOf(pid.toLongLong(), commOf(pid));
    }
    ::closedir(proc);
#else
    Q_UNUSED(devicePath);
#endif
    return out;
}

QString LockHolder(const QString& devicePath) {
#ifdef Q_OS_LINUX
    // The serial port layer names its lock after the device path without "/dev/", slashes
    // made underscores, in the first lock directory it finds.
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    // "/dev/ttyS0" becomes "ttyS0" and "/dev/pts/4" becomes "pts_4", which is then looked for as
    // "LCK..pts_4".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* dir :
         {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp"}) {
        const QString path =
            QDir(QString::fromLatin1(dir)).filePath(QStringLiteral("LCK..") + name);
        if (!QFileInfo::exists(path))
            continue;
        QLockFile lock(path);
        qint64 pid = 0;
        QString host, app;
        // This only reads the file and does not try to take the lock. A file that gives no usable
        // process number is passed over for the next directory.
        if (lock.getLockInfo(&pid, &host, &app) && pid > 0)
            return programOf(pid, app);
    }
#else
    Q_UNUSED(devicePath);
#endif
    return QString();
}

}  // namespace orvex
