# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# One stanza for every test. TMPDIR, the build folder's tmp/, is set for
# every test where CTest starts (tests/CMakeLists.txt); X servers keep their
# sockets where clients look for them.
#
#   compass_add_test(NAME name COMMAND command... [ENVIRONMENT var=value...]
#                    [TIMEOUT seconds] [LABELS label...] [PROPERTIES property value...])
#   compass_add_qtest(name SOURCES source... [LINK library...] [DEFINITIONS definition...]
#                     [DEPENDS target...]
#                     [ENVIRONMENT ...] [TIMEOUT ...] [LABELS ...] [PROPERTIES ...])
#
# compass_add_qtest builds a Qt Test program, named after its first source,
# with Qt6::Test linked, and runs it as the test.
set(COMPASS_TEST_TMPDIR ${PROJECT_BINARY_DIR}/tmp)
file(MAKE_DIRECTORY ${COMPASS_TEST_TMPDIR})

function(compass_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT;LABELS;PROPERTIES")
    if(NOT arg_NAME OR NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "compass_add_test: NAME and COMMAND, and nothing else unnamed: ${ARGV}")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    if(arg_ENVIRONMENT)
        set_property(TEST ${arg_NAME} PROPERTY ENVIRONMENT ${arg_ENVIRONMENT})
    endif()
    if(arg_TIMEOUT)
        set_property(TEST ${arg_NAME} PROPERTY TIMEOUT ${arg_TIMEOUT})
    endif()
    if(arg_LABELS)
        set_property(TEST ${arg_NAME} PROPERTY LABELS ${arg_LABELS})
    endif()
    if(arg_PROPERTIES)
        set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
    endif()
endfunction()

function(compass_add_qtest name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LINK;DEFINITIONS;DEPENDS;ENVIRONMENT;LABELS;PROPERTIES")
    list(GET arg_SOURCES 0 first)
    get_filename_component(program ${first} NAME_WE)
    add_executable(${program} ${arg_SOURCES})
    target_link_libraries(${program} PRIVATE ${arg_LINK} Qt6::Test)
    if(arg_DEPENDS)
        add_dependencies(${program} ${arg_DEPENDS})
    endif()
    if(arg_DEFINITIONS)
        target_compile_definitions(${program} PRIVATE ${arg_DEFINITIONS})
    endif()
    compass_add_test(NAME ${name} COMMAND ${program} ENVIRONMENT ${arg_ENVIRONMENT} TIMEOUT ${arg_TIMEOUT}
                     LABELS ${arg_LABELS} PROPERTIES ${arg_PROPERTIES})
endfunction()
