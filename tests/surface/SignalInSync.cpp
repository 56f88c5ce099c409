// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Preloaded into compass-render by its test: a SIGTERM arrives at the sync of
// the tool's new file, while that file still has its temporary name. Every
// other sync is passed on.

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

extern "C" int fsync(int fd)
{
    char link[64];
    char name[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    if (length > 0) {
        name[length] = '\0';
        const char *base = std::strrchr(name, '/');
        if (base && std::strncmp(base + 1, ".compass-render-", 16) == 0)
            std::raise(SIGTERM);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
