# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit ARM Linux with Debian's cross compiler, against the
# arm64 libraries that multiarch installs beside the host's (qt6-base-dev:arm64),
# with the host's Qt tools (moc, uic, rcc). Programs the build runs as tests go
# through qemu-user.
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
foreach(tool IN ITEMS "aarch64-linux-gnu-g++ g++-aarch64-linux-gnu" "qemu-aarch64 qemu-user")
    string(REPLACE " " ";" tool "${tool}")
    list(GET tool 0 program)
    find_program(found_${program} ${program} NO_CACHE)
    if(NOT found_${program})
        list(GET tool 1 package)
        message(FATAL_ERROR "The aarch64 build runs ${program}, from the Debian package ${package}, which is "
            "not installed: scripts/test-arm64 installs scripts/packages-arm64.txt.")
    endif()
endforeach()

# The arm64 libraries and their CMake packages live under the host's /usr, in
# the architecture's own folders; the host's programs are found as usual.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_PREFIX_PATH /usr/lib/aarch64-linux-gnu/cmake)

# Qt's configuration wants the host's Qt for its tools.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)

# The dynamic loader and libraries are the multiarch ones under /, so qemu
# needs no sysroot of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# CPack would name the host's architecture (dpkg --print-architecture).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
