// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Preloaded into compass-render by its test. With COMPASS_TEST_SIGNAL_AT
// set to "create", a SIGTERM arrives as soon as the tool's new file is
// made; with "sync", at that file's sync: both while the file still has its
// temporary name. With COMPASS_TEST_SYNC_LOG naming a file, the path of
// every file or folder synced is appended to it, one a line. Each call is
// passed on.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool SignalAt(const char *step)
{
    const char *at = std::getenv("COMPASS_TEST_SIGNAL_AT");
    return at && std::strcmp(at, step) == 0;
}

bool IsNewFile(const char *path)
{
    const char *base = std::strrchr(path, '/');
    return std::strncmp(base ? base + 1 : path, ".compass-render-", 16) == 0;
}

// Opens as the C library does, then signals if asked to at the new file.
int OpenAt(int folder, const char *path, int flags, va_list modes)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(modes, int)) : 0;
    const int fd = static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
    if (fd >= 0 && (flags & O_CREAT) && IsNewFile(path) && SignalAt("create"))
        std::raise(SIGTERM);
    return fd;
}

} // namespace

// open() and openat() under every name the C library gives them.
#define COMPASS_OPEN(name, parameters, folder)                                                                         \
    extern "C" int name parameters                                                                                      \
    {                                                                                                                   \
        va_list modes;                                                                                                  \
        va_start(modes, flags);                                                                                         \
        const int fd = OpenAt(folder, path, flags, modes);                                                              \
        va_end(modes);                                                                                                  \
        return fd;                                                                                                      \
    }
COMPASS_OPEN(openat, (int at, const char *path, int flags, ...), at)
COMPASS_OPEN(openat64, (int at, const char *path, int flags, ...), at)
COMPASS_OPEN(open, (const char *path, int flags, ...), AT_FDCWD)
COMPASS_OPEN(open64, (const char *path, int flags, ...), AT_FDCWD)

extern "C" int fsync(int fd)
{
    char link[64];
    char name[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    if (length > 0) {
        name[length] = '\0';
        if (const char *log = std::getenv("COMPASS_TEST_SYNC_LOG")) {
            if (FILE *file = std::fopen(log, "a")) {
                std::fprintf(file, "%s\n", name);
                std::fclose(file);
            }
        }
        if (IsNewFile(name) && SignalAt("sync"))
            std::raise(SIGTERM);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
