#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <functional>

namespace orvex::test {

enum class ChildLimit {
    // Files may grow to `bytes` bytes. SIGXFSZ is ignored, so a write past the limit fails
    // with EFBIG after the file was opened: a full disk, as the program sees it.
    FileSize,
    // No further file can be opened at all (EMFILE): a file that cannot be created.
    NoFreeFile,
};

// Runs job in a forked child under a resource limit and hands back the bytes it returned.
// Resource limits bind root as well, so tests built on them run for every user.
// *ok is false when the child did not end normally.
inline QByteArray InLimitedChild(ChildLimit kind, rlim_t bytes,
                                 const std::function<QByteArray()>& job, bool* ok) {
    *ok = false;
    int fds[2];
    if (::pipe(fds) != 0)
        return QByteArray();
    const pid_t pid = ::fork();
    if (pid < 0)
        return QByteArray();
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const int resource = kind == ChildLimit::FileSize ? RLIMIT_FSIZE : RLIMIT_NOFILE;
        rlimit r{};
        ::getrlimit(resource, &r);
        if (kind == ChildLimit::FileSize) {
            r.rlim_cur = bytes;
        } else {
            // The lowest free descriptor: the next open() would need one at or above it.
            const int fd = ::dup(fds[1]);
            ::close(fd);
            r.rlim_cur = rlim_t(fd);
        }
        if (::setrlimit(resource, &r) != 0)
            ::_exit(3);
        const QByteArray out = job();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                ::_exit(4);
            done += n;
        }
        ::_exit(0);  // no destructors, no atexit handlers: the parent owns the rig
    }
    ::close(fds[1]);
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, qsizetype(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

}  // namespace orvex::test
