# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Debian's hardening for the optimised builds, the ones that are installed
# and packaged: what dpkg-buildflags gives a package on Debian 12, with
# immediate binding. None of these flags touches floating point.
#   -fstack-protector-strong  canaries in functions with arrays or addresses taken
#   -D_FORTIFY_SOURCE=2       checked string and memory calls (needs -O1 or more)
#   -Wformat -Werror=format-security  no printf-style call with a variable format
#   -Wdate-time               a warning for __DATE__ and __TIME__, which differ a build
#   -z relro -z now           relocations resolved at start-up, then read-only
#   PIE                       g++'s and clang++'s default on Debian, with the
#                             -fPIC that Qt asks for; the package test reads it
#                             off the programs
# The same builds map the source and build folders to "." in the debug
# information and in __FILE__, so that a build in any folder gives the same
# binaries. Debug builds keep real paths for the debugger, and sanitized
# builds keep their own flags.
option(COMPASS_HARDENING "Harden and make reproducible the optimised builds" ON)

if(COMPASS_HARDENING AND NOT COMPASS_SANITIZE)
    set(optimised "$<NOT:$<CONFIG:Debug>>")
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
    add_compile_definitions("$<${optimised}:_FORTIFY_SOURCE=2>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    # The build folder last: GCC and clang try the last map first, and the
    # build folder may lie inside the source folder. The link takes the maps
    # too: with link-time optimisation, it is the link that writes the code
    # and its debug information, in the build folder.
    set(prefix_maps "$<${optimised}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<${optimised}:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
    add_compile_options(${prefix_maps})
    add_link_options(${prefix_maps})
endif()
