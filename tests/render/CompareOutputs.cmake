# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Runs two programs and fails unless they print the same.
execute_process(COMMAND ${FIRST} OUTPUT_VARIABLE first RESULT_VARIABLE rc1)
execute_process(COMMAND ${SECOND} OUTPUT_VARIABLE second RESULT_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "a program failed: ${rc1}, ${rc2}")
endif()
if(NOT first STREQUAL second)
    string(LENGTH "${first}" n)
    message(FATAL_ERROR "outputs differ (${n} bytes from ${FIRST})")
endif()
string(REGEX MATCHALL "\n" lines "${first}")
list(LENGTH lines count)
message(STATUS "${count} paints alike")
