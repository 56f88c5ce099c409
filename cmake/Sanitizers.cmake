# Instrumented builds of the project's own targets. Qt and the system
# libraries stay as Debian built them; scripts/test-sanitized runs the tests
# of such a build with the leak suppressions for what comes from them.
option(COMPASS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COMPASS_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(COMPASS_SANITIZE)
    # Any report ends the process with an error: nothing recovers and goes on.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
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
