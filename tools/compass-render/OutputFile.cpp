// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "OutputFile.h"

#include <QList>
#include <QRandomGenerator>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace OutputFile {
namespace {

// A descriptor closed with its owner.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes it, with the error a close may report of delayed writes.
    int Close() { return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno; }

private:
    int m_fd;
};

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

// A name for the kernel to look up through `fd`, for the calls that take
// no folder descriptor.
QByteArray ThroughDescriptor(int fd, const QByteArray &name = {})
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return name.isEmpty() ? QByteArray(path) : path + ('/' + name);
}

// Where a name leads: the folder that holds the file, open, and the file's
// own name in it.
struct Place {
    Descriptor folder;
    QByteArray folderName; // for messages
    QByteArray name;
    struct stat file {}; // valid when `exists`
    bool exists = false;
};

// Opens the folders of `path` one after another, starting from `from` for
// a relative path, so that no call sees more than one name.
int OpenFolders(int from, const QByteArray &path, Descriptor *folder)
{
    Descriptor at(::openat(from, path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const QByteArray &component : path.split('/')) {
        if (!at)
            return errno;
        if (!component.isEmpty())
            at = Descriptor(::openat(at.Get(), component.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!at)
        return errno;
    *folder = std::move(at);
    return 0;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OpenOnStandardOutput(const struct stat &file)
{
    struct stat output;
    return ::fstat(STDOUT_FILENO, &output) == 0 && SameFile(output, file);
}

// A folder's path as messages name it.
QByteArray FolderName(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.isEmpty() ? "." : path;
}

// Follows `name` as open() would, links included, to the entry at its end,
// which may not exist yet.
int Resolve(const QByteArray &name, Place *place)
{
    QByteArray path = name;
    QByteArray base = "."; // the folder a link's relative path is read from
    Descriptor from;
    for (int links = 0;; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        QByteArray folder = path.left(slash + 1);
        QByteArray leaf = path.mid(slash + 1);
        if (leaf.isEmpty() || leaf == "." || leaf == "..") {
            // Names a folder itself.
            folder = path;
            leaf = ".";
        }
        if (const int error = OpenFolders(from ? from.Get() : AT_FDCWD, folder, &place->folder))
            return error;
        place->folderName = FolderName(folder.startsWith('/') || base == "." ? folder : base + '/' + folder);
        place->name = leaf;
        if (::fstatat(place->folder.Get(), leaf.constData(), &place->file, AT_SYMLINK_NOFOLLOW) != 0) {
            place->exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        place->exists = true;
        if (!S_ISLNK(place->file.st_mode))
            return 0;
        // A link whose text leads nowhere of itself, as /proc's to pipes
        // and sockets, is followed by the kernel where it is written in
        // place; only a regular file is replaced through its own folder.
        struct stat end;
        if (::fstatat(place->folder.Get(), leaf.constData(), &end, 0) == 0 && (!S_ISREG(end.st_mode) || OpenOnStandardOutput(end))) {
            place->file = end;
            return 0;
        }
        if (links == 40)
            return ELOOP;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(place->folder.Get(), leaf.constData(), target, sizeof target);
        if (length < 0)
            return errno;
        path = QByteArray(target, length);
        base = place->folderName;
        from = std::move(place->folder);
    }
}

// A socket cannot be opened as a file: a stream client connects to it, by
// a name that fits in the address.
int Connect(const QByteArray &given, const Place &place)
{
    const QByteArray through = ThroughDescriptor(place.folder.Get(), place.name);
    const QByteArray &path = given.size() < through.size() ? given : through;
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

int WriteInPlace(const QByteArray &given, const Place &place, QByteArrayView bytes)
{
    Descriptor file(S_ISSOCK(place.file.st_mode)
                        ? Connect(given, place)
                        : ::openat(place.folder.Get(), place.name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return errno;
    const int error = WriteAll(file.Get(), bytes);
    const int closed = file.Close();
    return error ? error : closed;
}

// The new file while it exists under its temporary name, for a signal that
// ends the tool in the middle of the write: the handler removes the file,
// then the signal ends the tool as it would have. The writer's thread holds
// the signals off while it makes the file, so that none falls between the
// file's making and its name's being known here; a signal delivered to
// another of the tool's threads is passed on to the writer's.
std::atomic<int> pendingFolder{-1};
std::atomic<const char *> pendingName{nullptr};
std::atomic<pid_t> writer{0};
static_assert(std::atomic<const char *>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

constexpr int Ending[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

extern "C" void RemovePending(int signal)
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    if (self != writer.load()) {
        ::syscall(SYS_tgkill, ::getpid(), writer.load(), signal);
        return;
    }
    if (const char *name = pendingName.load())
        ::unlinkat(pendingFolder.load(), name, 0);
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigaction(signal, &original, nullptr);
    // Delivered, at its default action, once the handler returns.
    ::raise(signal);
}

// Holds the handler on the signals that end a program from before the new
// file is made until it is renamed or removed. A signal the tool was
// started with ignored stays ignored, as nohup's hangup does.
class PendingFile
{
public:
    explicit PendingFile(int folder) : m_folder(folder)
    {
        sigemptyset(&m_ending);
        for (const int signal : Ending)
            sigaddset(&m_ending, signal);
        writer.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        pendingFolder.store(folder);
        struct sigaction handler {};
        handler.sa_handler = RemovePending;
        handler.sa_mask = m_ending;
        for (std::size_t i = 0; i < std::size(Ending); ++i) {
            ::sigaction(Ending[i], nullptr, &m_before[i]);
            if (m_before[i].sa_handler == SIG_DFL)
                ::sigaction(Ending[i], &handler, nullptr);
        }
    }
    ~PendingFile()
    {
        Forget();
        for (std::size_t i = 0; i < std::size(Ending); ++i)
            ::sigaction(Ending[i], &m_before[i], nullptr);
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // A name in the folder that no one can guess or have made beforehand:
    // it is created here, and O_EXCL refuses anything already there, links
    // included. Created as open() creates a file, so that the umask and
    // the folder's default ACL apply.
    Descriptor Create(mode_t mode)
    {
        static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        sigset_t before;
        ::pthread_sigmask(SIG_BLOCK, &m_ending, &before);
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            QByteArray name = ".compass-render-";
            for (int i = 0; i < 12; ++i)
                name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
            fd = ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
            if (fd >= 0) {
                m_name = name;
                pendingName.store(m_name.constData());
            } else if (errno != EEXIST) {
                break;
            }
        }
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = error;
        return Descriptor(fd);
    }
    const QByteArray &Name() const { return m_name; }
    // The file has its final name, or none.
    void Forget() { pendingName.store(nullptr); }
    void Remove()
    {
        ::unlinkat(m_folder, m_name.constData(), 0);
        Forget();
    }

private:
    int m_folder;
    QByteArray m_name;
    sigset_t m_ending;
    struct sigaction m_before[std::size(Ending)];
};

// The value of the attribute `name`, read through `get`, or an errno.
template <typename Get>
int Attribute(Get get, const char *name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = get(name, nullptr, 0);
        if (size < 0)
            return errno;
        value->resize(size);
        const ssize_t got = get(name, value->data(), size_t(size));
        if (got >= 0) {
            value->truncate(got);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

constexpr char AccessAcl[] = "system.posix_acl_access";

QByteArray Octal(mode_t mode)
{
    return QByteArray::number(mode & 07777, 8).rightJustified(4, '0');
}

// Gives the new file `fd` what the old one has: owner and group, extended
// attributes (the access ACL among them, which no other may take the place
// of) and mode bits, in this order, as each step changes what the next
// found. Checked afterwards, as the kernel drops a set-group-ID bit that
// the writer may not set without a word.
Failure Keep(int fd, const Place &place, const struct stat &old)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return {errno, {}};
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            const QByteArray owner = "owner (uid " + QByteArray::number(old.st_uid) + ')';
            const QByteArray group = "group (gid " + QByteArray::number(old.st_gid) + ')';
            const QByteArray which = made.st_uid != old.st_uid && made.st_gid != old.st_gid ? owner + " and " + group
                                     : made.st_uid != old.st_uid                            ? owner
                                                                                            : group;
            return {errno, "its " + which + " cannot be given to a new file"};
        }
    }

    // The old file's attributes, read through a descriptor of it; where the
    // writer may not read the file, by a name through /proc, which needs no
    // permission to read it.
    Descriptor oldFile(::openat(place.folder.Get(), place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    QByteArray oldPath;
    if (!oldFile) {
        oldFile = Descriptor(::openat(place.folder.Get(), place.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!oldFile)
            return {errno, {}};
        oldPath = ThroughDescriptor(oldFile.Get());
    }
    const auto listed = [&](const char *, char *into, size_t size) {
        return oldPath.isEmpty() ? ::flistxattr(oldFile.Get(), into, size) : ::listxattr(oldPath.constData(), into, size);
    };
    const auto get = [&](const char *attribute, char *into, size_t size) {
        return oldPath.isEmpty() ? ::fgetxattr(oldFile.Get(), attribute, into, size) : ::getxattr(oldPath.constData(), attribute, into, size);
    };
    const auto getNew = [fd](const char *attribute, char *into, size_t size) { return ::fgetxattr(fd, attribute, into, size); };
    QByteArray names;
    if (const int error = Attribute(listed, nullptr, &names); error && error != ENOTSUP)
        return {error, {}};
    bool hasAcl = false;
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        hasAcl = hasAcl || name == AccessAcl;
        QByteArray value;
        QByteArray now;
        if (const int error = Attribute(get, name.constData(), &value))
            return {error, "its extended attribute '" + name + "' cannot be read"};
        if (Attribute(getNew, name.constData(), &now) == 0 && now == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return {errno, "its extended attribute '" + name + "' cannot be given to a new file"};
    }
    // A default ACL of the folder's gave the new file an access ACL that the
    // old one has not.
    if (!hasAcl && ::fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return {errno, "the folder's default ACL cannot be taken off a new file"};

    const mode_t wanted = old.st_mode & 07777;
    if (::fchmod(fd, wanted) != 0)
        return {errno, "its mode " + Octal(wanted) + " cannot be given to a new file"};
    if (::fstat(fd, &made) != 0)
        return {errno, {}};
    if ((made.st_mode & 07777) != wanted)
        return {EPERM, "its mode " + Octal(wanted) + " cannot be given to a new file, which would have " + Octal(made.st_mode)};
    return {};
}

// Syncs the folder, so that the new name survives a power loss. A folder
// the writer may not read cannot be opened to be synced.
int SyncFolder(const Place &place)
{
    const Descriptor folder(::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno == EACCES ? 0 : errno;
    // Some file systems have nothing to sync for a folder.
    return ::fsync(folder.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

Failure Replace(const Place &place, QByteArrayView bytes)
{
    const struct stat *old = place.exists ? &place.file : nullptr;
    PendingFile pending(place.folder.Get());
    // Over an old file, private until it takes the old one's mode.
    Descriptor file = pending.Create(old ? S_IRUSR | S_IWUSR : 0666);
    if (!file) {
        const int error = errno;
        if (old && (error == EACCES || error == EPERM))
            return {error, "its folder '" + place.folderName + "' is not writable"};
        return {error, {}};
    }
    Failure failure = old ? Keep(file.Get(), place, *old) : Failure{};
    if (!failure.error)
        failure.error = WriteAll(file.Get(), bytes);
    if (!failure.error && ::fsync(file.Get()) != 0)
        failure.error = errno;
    if (const int closed = file.Close(); !failure.error)
        failure.error = closed;
    if (!failure.error && ::renameat(place.folder.Get(), pending.Name().constData(), place.folder.Get(), place.name.constData()) != 0)
        failure = {errno, errno == EBUSY ? "it is a mount point" : QByteArray()};
    if (failure.error) {
        pending.Remove();
        return failure;
    }
    pending.Forget();
    return {SyncFolder(place), {}};
}

} // namespace

Failure Write(const QByteArray &name, QByteArrayView bytes)
{
    if (name == "-")
        return {WriteAll(STDOUT_FILENO, bytes), {}};
    Place place;
    if (const int error = Resolve(name, &place))
        return {error, {}};
    if (!place.exists)
        return Replace(place, bytes);
    if (S_ISDIR(place.file.st_mode))
        return {EISDIR, {}};
    if (!S_ISREG(place.file.st_mode))
        return {WriteInPlace(name, place, bytes), {}};
    // The file standard output is open on, named as /dev/stdout or by its
    // own name: written through that descriptor, as the shell opened it
    // (appending, say), not replaced under it.
    if (OpenOnStandardOutput(place.file))
        return {WriteAll(STDOUT_FILENO, bytes), {}};
    // A file its owner made read-only stays as it is, as it would for a
    // write in place.
    if (::faccessat(place.folder.Get(), place.name.constData(), W_OK, AT_EACCESS) != 0)
        return {errno, {}};
    return Replace(place, bytes);
}

bool IsStandardOutput(const QByteArray &name)
{
    if (name == "-")
        return true;
    Place place;
    if (Resolve(name, &place) != 0 || !place.exists)
        return false;
    return OpenOnStandardOutput(place.file);
}

} // namespace OutputFile
