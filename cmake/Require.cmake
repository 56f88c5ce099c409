# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# What an option of the build needs and is not installed stops the
# configuration with the Debian package that brings it and how to do
# without: every such package is in scripts/packages-test.txt.

# compass_missing(WHAT OPTION NEEDS PACKAGE): "The WHAT (OPTION) NEEDS, from
# the Debian package PACKAGE, which is not installed", and stops.
function(compass_missing what option needs package)
    message(FATAL_ERROR "The ${what} (${option}) ${needs}, from the Debian package ${package}, "
        "which is not installed. Install the test packages with\n"
        "  scripts/install-deps.sh packages-build.txt packages-test.txt\n"
        "or configure with -D${option}=OFF.")
endfunction()

# compass_require(OPTION TIER KIND NAME PACKAGE [VARIABLE [FOLDER]]): KIND
# is "program", found as VARIABLE (in FOLDER alone where one is named), or
# "module", which Debian's python3 must import.
function(compass_require option tier kind name package)
    if(kind STREQUAL "program")
        if(ARGC GREATER 6)
            find_program(${ARGV5} ${name} PATHS ${ARGV6} NO_DEFAULT_PATH)
        else()
            find_program(${ARGV5} ${name})
        endif()
        set(found ${${ARGV5}})
        set(what "run ${name}")
    else()
        execute_process(COMMAND ${DEBIAN_PYTHON3} -c "import ${name}" RESULT_VARIABLE status
                        OUTPUT_QUIET ERROR_QUIET)
        string(COMPARE EQUAL "${status}" 0 found)
        set(what "import the Python module ${name}")
    endif()
    if(NOT found)
        compass_missing("${tier}" ${option} "${what}" ${package})
    endif()
endfunction()
