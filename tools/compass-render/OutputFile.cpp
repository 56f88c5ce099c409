// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "OutputFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace OutputFile {
namespace {

// Every byte, through short writes and interrupted ones.
int WriteAll(int fd, QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += written;
        left -= written;
    }
    return 0;
}

// The first failure of the writes and of the close, which may report a
// delayed write error of its own.
int Close(int fd, int error)
{
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return error ? error : closed;
}

// A socket cannot be opened as a file: a stream client connects to it.
int Connect(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int WriteInPlace(const QByteArray &path, const struct stat &target, QByteArrayView bytes)
{
    const int fd = S_ISSOCK(target.st_mode) ? Connect(path) : ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return Close(fd, WriteAll(fd, bytes));
}

// A name in `folder` that no one can guess or have made beforehand: it is
// created here, and O_EXCL refuses anything already there, links included.
int CreateBeside(const QByteArray &folder, mode_t mode, QByteArray *made)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = folder + ".compass-render-";
        for (int i = 0; i < 12; ++i)
            name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The new file while it exists under its temporary name, for a signal that
// ends the tool in the middle of the write: the handler removes the file,
// then the signal ends the tool as it would have.
std::atomic<const char *> pending{nullptr};
static_assert(std::atomic<const char *>::is_always_lock_free);

extern "C" void RemovePending(int signal)
{
    if (const char *name = pending.load())
        ::unlink(name);
    // Delivered, at its default action, once the handler returns.
    ::raise(signal);
}

// Holds the handler on the signals that end a program, while a new file has
// its temporary name. A signal the tool was started with ignored stays
// ignored, as nohup's hangup does.
class PendingFile
{
public:
    explicit PendingFile(const QByteArray &name)
    {
        pending.store(name.constData());
        struct sigaction handler {};
        handler.sa_handler = RemovePending;
        handler.sa_flags = SA_RESETHAND;
        sigfillset(&handler.sa_mask);
        for (std::size_t i = 0; i < std::size(Ending); ++i) {
            ::sigaction(Ending[i], nullptr, &before[i]);
            if (before[i].sa_handler == SIG_DFL)
                ::sigaction(Ending[i], &handler, nullptr);
        }
    }
    ~PendingFile()
    {
        for (std::size_t i = 0; i < std::size(Ending); ++i)
            ::sigaction(Ending[i], &before[i], nullptr);
        pending.store(nullptr);
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

private:
    static constexpr int Ending[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    struct sigaction before[std::size(Ending)];
};

int Replace(const QByteArray &path, const struct stat *old, QByteArrayView bytes)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    QByteArray temporary;
    // Created as open() creates a file, so the umask and the folder's
    // default ACL apply; over an old file, private until it takes its mode.
    const int fd = CreateBeside(folder, old ? S_IRUSR | S_IWUSR : 0666, &temporary);
    if (fd < 0)
        return errno;
    const PendingFile removedIfSignalled(temporary);
    if (old) {
        // Best effort, as any editor's save: a file system without owners
        // or modes keeps the new file's, which loses nothing written.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd, old->st_uid, old->st_gid);
        }
        [[maybe_unused]] const int moded = ::fchmod(fd, old->st_mode & 0777);
    }
    int error = WriteAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    error = Close(fd, error);
    if (!error && ::rename(temporary.constData(), path.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}

} // namespace

int Write(const QString &name, QByteArrayView bytes)
{
    if (name == QLatin1String("-"))
        return WriteAll(STDOUT_FILENO, bytes);
    const QByteArray path = QFile::encodeName(name);
    struct stat target;
    if (::stat(path.constData(), &target) != 0)
        return errno == ENOENT ? Replace(path, nullptr, bytes) : errno;
    if (S_ISDIR(target.st_mode))
        return EISDIR;
    if (!S_ISREG(target.st_mode))
        return WriteInPlace(path, target, bytes);
    // The file standard output is open on, named as /dev/stdout or by its
    // own name: written through that descriptor, as the shell opened it
    // (appending, say), not replaced under it.
    struct stat output;
    if (::fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == target.st_dev && output.st_ino == target.st_ino)
        return WriteAll(STDOUT_FILENO, bytes);
    // A file its owner made read-only stays as it is, as it would for a
    // write in place.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    // Through a link, the file it leads to is replaced and the link kept.
    char real[PATH_MAX];
    if (!::realpath(path.constData(), real))
        return errno;
    return Replace(QByteArray(real), &target, bytes);
}

QString Describe(const QString &name)
{
    return name == QLatin1String("-") ? QStringLiteral("standard output") : QLatin1Char('\'') + name + QLatin1Char('\'');
}

} // namespace OutputFile
