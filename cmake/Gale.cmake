# Helpers shared by every target: warnings, sanitizers and the one-library-per-subsystem rule.

# Warnings are errors in our own code; third-party headers come in as SYSTEM and stay quiet.
function(gale_set_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    if(GALE_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                 -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(GALE_TSAN)
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
    if(GALE_BUILD_FUZZ)
        # Coverage for libFuzzer without its main; only the fuzz_* executables link the fuzzer itself.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                                 -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# gale_add_subsystem(name) makes gale_<name> with the alias gale::<name> from every source in the
# calling folder (internal/ included). The engine root is the public include directory, so headers
# are included as "core/Ref.h".
function(gale_add_subsystem name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    add_library(gale_${name} STATIC ${sources})
    add_library(gale::${name} ALIAS gale_${name})
    target_include_directories(gale_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
    gale_set_target_options(gale_${name})
endfunction()

# gale_add_test_suite(name LIBS ...) builds one GoogleTest executable from tests/<name>/*.cpp
# and registers every test with CTest. LIBS names the suite's own layer and its part of the test
# support, which bring what lies below them and nothing above.
function(gale_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    gale_set_target_options(${name}_tests)
    if(GALE_SANITIZE)
        # LeakSanitizer's tracer can crash at exit under load; the launcher reruns only that case.
        set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR
                     ${PROJECT_SOURCE_DIR}/tests/retry_tracer_crash.sh)
    endif()
    gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "GALE_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
        DISCOVERY_TIMEOUT 60)
endfunction()

# gale_add_fuzzer(name SOURCES ... LIBS ...) builds the libFuzzer executable fuzz_<name> (in
# <build>/fuzzers/) from sources defining LLVMFuzzerTestOneInput. Its seed corpus is tests/fuzz/corpus/<name>/.
function(gale_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz)
    gale_set_target_options(fuzz_${name})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
endfunction()

# gale_gcc12_false_positive(WARNING SOURCES...) turns one warning off for the named sources (paths
# relative to the calling folder, which must be the one that makes their target) when GCC 12 builds
# them. Optimised, GCC 12 inlines deep into <string> and <regex> and then reports accesses that
# cannot happen: -Wrestrict on `"text" + std::string` (GCC bugs 105329, 105651) and
# -Wmaybe-uninitialized inside std::regex. Our own code keeps every warning as an error.
function(gale_gcc12_false_positive warning)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-${warning})
    endif()
endfunction()
