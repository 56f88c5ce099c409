# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Compiles the paint pass under flags that would change its arithmetic and
# fails unless every such build stops with the drawing's own message, while
# the same command without them compiles.
#   -DCXX=compiler -DSOURCE=CompassPaint.cpp -DINCLUDE=dir -DREFUSED="flags;flags" -DARITHMETIC=native|portable
set(base -std=c++20 -I${INCLUDE} ${SOURCE})
if(ARITHMETIC STREQUAL "portable")
    list(APPEND base -DCOMPASS_PORTABLE_EXTENDED)
endif()

execute_process(COMMAND ${CXX} -fsyntax-only ${base} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the pass does not compile even without the flags (${ARITHMETIC}):\n${err}")
endif()

foreach(row IN LISTS REFUSED)
    separate_arguments(flags UNIX_COMMAND "${row}")
    # The refusal comes from the preprocessor: preprocessing is enough.
    execute_process(COMMAND ${CXX} ${flags} -E ${base} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(rc EQUAL 0)
        message(FATAL_ERROR "${row}: the pass compiled (${ARITHMETIC})")
    endif()
    if(NOT err MATCHES "the compass drawing must not be built with")
        message(FATAL_ERROR "${row}: refused, but not with the drawing's message (${ARITHMETIC}):\n${err}")
    endif()
    message(STATUS "${row}: refused (${ARITHMETIC})")
endforeach()
