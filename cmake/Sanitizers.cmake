# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Instrumented builds of the project's own targets. Qt and the system
# libraries stay as Debian built them; scripts/test-sanitized runs the tests
# of such a build with the leak suppressions for what comes from them.
option(COMPASS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COMPASS_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(COMPASS_SANITIZE)
    # clang++ finds its sanitizers' runtimes in a package of their own.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=address,undefined)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address,undefined)
    check_cxx_source_compiles("int main() { return 0; }" COMPASS_SANITIZERS_LINK)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT COMPASS_SANITIZERS_LINK)
        compass_missing("sanitized build" COMPASS_SANITIZE "links the sanitizers' runtimes" libclang-rt-14-dev)
    endif()

    # Any report ends the process with an error: nothing recovers and goes on.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)

    # How the runtimes report: leaks looked for at every exit, past the
    # suppressions for what Qt and the system libraries keep. CTest runs every
    # test with these unless the caller's environment sets them already, and
    # sanitizer-env.sh gives them to a shell.
    set(sanitizer_env
        "ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/hardening/lsan.supp:print_suppressions=0")
    set(for_ctest "")
    set(for_shell "")
    foreach(setting IN LISTS sanitizer_env)
        string(REGEX REPLACE "=.*" "" name "${setting}")
        string(REGEX REPLACE "^[A-Z_]+=" "" value "${setting}")
        string(APPEND for_ctest "if(NOT DEFINED ENV{${name}})\n    set(ENV{${name}} \"${value}\")\nendif()\n")
        string(APPEND for_shell "export ${name}=\"\${${name}:-${value}}\"\n")
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/sanitizer-env.cmake "${for_ctest}")
    file(WRITE ${PROJECT_BINARY_DIR}/sanitizer-env.sh "${for_shell}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
                 ${PROJECT_BINARY_DIR}/sanitizer-env.cmake)
endif()

if(COMPASS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "COMPASS_FUZZ needs clang++ (libFuzzer): "
                            "configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage for everything the fuzz targets reach; the targets themselves
    # link libFuzzer's driver (fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
