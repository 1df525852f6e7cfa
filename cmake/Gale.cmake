# Helpers shared by every target: warnings, sanitizers and the one-library-per-subsystem rule.

# Warnings are on in our own code, and errors where GALE_WARNINGS_AS_ERRORS is on (the project's own
# checks, ./test.sh); third-party headers come in as SYSTEM and stay quiet.
function(gale_set_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(GALE_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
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
# calling folder (internal/ included), installed with the package: static, or shared with
# BUILD_SHARED_LIBS. The engine root is the public include directory, so headers are included as
# "core/Ref.h".
function(gale_add_subsystem name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    add_library(gale_${name} ${sources})
    add_library(gale::${name} ALIAS gale_${name})
    target_include_directories(gale_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
    gale_set_target_options(gale_${name})
    gale_install_library(gale_${name})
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
    # GALE_TEST_GL_DRIVERS_PATH, where the caller sets it, is where Mesa looks for its drivers first.
    set(drivers "")
    if(GALE_TEST_GL_DRIVERS_PATH)
        set(drivers ENVIRONMENT_MODIFICATION "LIBGL_DRIVERS_PATH=set:${GALE_TEST_GL_DRIVERS_PATH}")
    endif()
    gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "GALE_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures" ${drivers}
        DISCOVERY_TIMEOUT 60)
endfunction()

# gale_forbid_links(target FORBIDDEN...) stops the configuration when a FORBIDDEN library is among
# those `target` links, named or brought by another library (a static library's own links included).
# The walk waits for the end of the calling folder, when the target's links are all known.
function(gale_forbid_links target)
    string(JOIN "]] [[" forbidden ${ARGN})
    # A deferred call reads its arguments when it runs: the names go in as text now.
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL _gale_forbid_links_now [[${target}]] [[${forbidden}]])")
endfunction()

function(_gale_forbid_links_now target)
    get_target_property(links ${target} LINK_LIBRARIES)
    _gale_link_targets(pending ${links})
    set(seen "")
    while(NOT "${pending}" STREQUAL "")
        list(POP_FRONT pending library)
        if(library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        if(library IN_LIST ARGN)
            # The way it came, for the message.
            set(chain ${library})
            while(DEFINED via_${library})
                set(library ${via_${library}})
                list(PREPEND chain ${library})
            endwhile()
            list(JOIN chain " -> " chain)
            list(JOIN ARGN ", " forbidden)
            message(FATAL_ERROR "${target} must not link ${forbidden}; it does: ${target} -> ${chain}")
        endif()
        get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
        _gale_link_targets(more ${links})
        foreach(item IN LISTS more)
            if(NOT DEFINED via_${item})
                set(via_${item} ${library})
            endif()
        endforeach()
        list(APPEND pending ${more})
    endwhile()
endfunction()

# The targets among the links in ARGN, aliases resolved; a static library's private links come as
# $<LINK_ONLY:name>, and what is no target here (a system library, a flag) is left out.
function(_gale_link_targets out)
    set(targets "")
    foreach(item IN LISTS ARGN)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(TARGET "${item}")
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                set(item ${aliased})
            endif()
            list(APPEND targets ${item})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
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
# -Wmaybe-uninitialized inside std::regex. Our own code keeps every warning.
function(gale_gcc12_false_positive warning)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-${warning})
    endif()
endfunction()

# The engine as a package: `cmake --install` puts every library that calls gale_install_library
# under lib/, its public headers (internal/ left out) under include/gale/ as the build includes them,
# lib/cmake/Gale/ for find_package(Gale) with one imported target per library (Gale::core,
# Gale::renderer, ...) and a version file, and lib/pkgconfig/gale.pc. Nothing installed names a
# folder of the build machine, so a prefix can be moved: the targets are found relative to the
# config file, the third-party ones again by find_dependency (CMake packages) and pkg_check_modules
# (pkg-config modules), and gale.pc takes its prefix from its own folder. A sanitized build asks the
# program that links it for the same sanitizers.
#
# With BUILD_SHARED_LIBS each library is shared, with the soname libgale_<name>.so.<major>, finds the
# others beside itself ($ORIGIN) and exports only the engine's own symbols (cmake/gale_exports.map;
# the game, whose classes are in the global namespace, all but the standard library's).
# It links with --no-undefined, so a library that calls a higher layer fails to link.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(GALE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/gale)
set(GALE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Gale)
set(GALE_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/gale_exports.map)

# CMake packages the libraries link, by the pkg-config module that gale.pc names for each.
set(GALE_PKGCONFIG_NAME_ZLIB zlib)
set(GALE_PKGCONFIG_NAME_PNG libpng)
set(GALE_PKGCONFIG_NAME_JPEG libjpeg)

# gale_install_library(target [EXPORTS map]): one line per library. gale_add_subsystem calls it for
# the engine's layers. EXPORTS names the version script of a shared build (cmake/gale_exports.map by
# default). The work waits for the end of the calling folder, when the target's links are all known.
function(gale_install_library target)
    cmake_parse_arguments(ARG "" "EXPORTS" "" ${ARGN})
    if(NOT ARG_EXPORTS)
        set(ARG_EXPORTS ${GALE_EXPORTS_MAP})
    endif()
    set_property(TARGET ${target} PROPERTY GALE_EXPORTS ${ARG_EXPORTS})
    set_property(GLOBAL APPEND PROPERTY GALE_INSTALLED_LIBRARIES ${target})
    # A deferred call reads its arguments when it runs: the name goes in as text now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _gale_install_library_now [[${target}]])")
    get_property(scheduled GLOBAL PROPERTY GALE_PACKAGE_SCHEDULED)
    if(NOT scheduled)
        set_property(GLOBAL PROPERTY GALE_PACKAGE_SCHEDULED TRUE)
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _gale_install_package)
    endif()
endfunction()

function(_gale_install_library_now target)
    get_target_property(source_dir ${target} SOURCE_DIR)
    string(REGEX REPLACE "^gale_" "" export_name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
    # The headers are C++20: a program that links the library compiles as such.
    target_compile_features(${target} PUBLIC cxx_std_20)

    # Source include folders count for the build only; the installed headers keep the same relative
    # paths under one folder, so "core/Ref.h" reads the same inside and outside the tree.
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT includes) # none of its own: it has them from a library it links
        set(includes "")
    endif()
    set(rewritten "")
    foreach(dir IN LISTS includes)
        if(dir MATCHES "^\\$<")
            list(APPEND rewritten "${dir}")
            continue()
        endif()
        list(APPEND rewritten "$<BUILD_INTERFACE:${dir}>")
        cmake_path(IS_PREFIX dir "${source_dir}" NORMALIZE holds_sources)
        if(holds_sources)
            file(RELATIVE_PATH relative ${dir} ${source_dir})
            install(DIRECTORY ${source_dir}/ DESTINATION ${GALE_INSTALL_INCLUDEDIR}/${relative}
                    FILES_MATCHING PATTERN "*.h" PATTERN internal EXCLUDE)
        endif()
    endforeach()
    list(APPEND rewritten "$<INSTALL_INTERFACE:${GALE_INSTALL_INCLUDEDIR}>")
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${rewritten}")

    _gale_sanitizer_flags(sanitizers)
    if(sanitizers)
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_OPTIONS "$<INSTALL_INTERFACE:${sanitizers}>")
    endif()

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        get_target_property(exports ${target} GALE_EXPORTS)
        set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                                   INSTALL_RPATH "\$ORIGIN" LINK_DEPENDS ${exports})
        target_link_options(${target} PRIVATE "LINKER:--version-script=${exports}")
        # The sanitizers' runtimes are the program's, so a sanitized library leaves them undefined.
        if(NOT sanitizers AND NOT GALE_BUILD_FUZZ)
            target_link_options(${target} PRIVATE "LINKER:--no-undefined")
        endif()
    endif()

    # What the package must bring before its targets: read here, where the folder's own imported
    # targets are visible.
    get_property(installed GLOBAL PROPERTY GALE_INSTALLED_LIBRARIES)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface_links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^\\$<" OR item STREQUAL "")
            continue()
        endif()
        if(NOT TARGET "${item}")
            # A system library by name (the dynamic loader's); a path would tie the package to this machine.
            if(NOT item MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+]*$")
                message(FATAL_ERROR "${target} links ${item}: link an imported target or a library name")
            endif()
            set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_PC_LIBS "-l${item}")
            continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
            if(NOT item IN_LIST installed)
                message(FATAL_ERROR "${target} links ${item}, which the package does not install: "
                                    "add gale_install_library(${item}) where ${item} is made")
            endif()
        elseif(item MATCHES "^PkgConfig::(.+)$")
            _gale_record_pkgconfig_target(${CMAKE_MATCH_1})
        elseif(item STREQUAL "Threads::Threads")
            set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_FIND_DEPENDENCIES Threads)
            set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_PC_LIBS -pthread)
        elseif(item MATCHES "^([A-Za-z0-9_]+)::")
            set(package ${CMAKE_MATCH_1})
            if(NOT GALE_PKGCONFIG_NAME_${package})
                message(FATAL_ERROR "${target} links ${item}: name its pkg-config module in GALE_PKGCONFIG_NAME_${package}")
            endif()
            set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_FIND_DEPENDENCIES ${package})
            set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_PC_MODULES ${GALE_PKGCONFIG_NAME_${package}})
        endif()
    endforeach()

    install(TARGETS ${target} EXPORT GaleTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

function(_gale_sanitizer_flags out)
    set(flags "")
    if(GALE_SANITIZE)
        set(flags -fsanitize=address,undefined)
    elseif(GALE_TSAN)
        set(flags -fsanitize=thread)
    endif()
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# A pkg-config target (PkgConfig::<prefix>) is looked up again by its modules where the package is
# used, as pkg_check_modules(<prefix> ...) made it here.
function(_gale_record_pkgconfig_target prefix)
    get_property(done GLOBAL PROPERTY GALE_PACKAGE_PKGCONFIG_TARGETS)
    if(prefix IN_LIST done)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_PKGCONFIG_TARGETS ${prefix})
    set(modules ${__pkg_config_arguments_${prefix}})
    list(REMOVE_ITEM modules REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    if(NOT modules)
        message(FATAL_ERROR "PkgConfig::${prefix} was not made by pkg_check_modules(${prefix} ...)")
    endif()
    set_property(GLOBAL APPEND PROPERTY GALE_PACKAGE_PC_MODULES ${modules})
    set_property(GLOBAL APPEND_STRING PROPERTY GALE_PACKAGE_DEPENDENCY_CODE
                 "if(NOT TARGET PkgConfig::${prefix})\n    pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET ${modules})\nendif()\n")
endfunction()

function(_gale_install_package)
    set(config "${PROJECT_BINARY_DIR}/package/GaleConfig.cmake")
    set(code "# Gale: the Tarrowind engine's libraries as imported targets (Gale::core, Gale::renderer, ...).\n")
    string(APPEND code "include(CMakeFindDependencyMacro)\n")
    get_property(packages GLOBAL PROPERTY GALE_PACKAGE_FIND_DEPENDENCIES)
    get_property(pkgconfig GLOBAL PROPERTY GALE_PACKAGE_DEPENDENCY_CODE)
    if(pkgconfig)
        list(PREPEND packages PkgConfig)
    endif()
    list(REMOVE_DUPLICATES packages)
    foreach(package IN LISTS packages)
        string(APPEND code "find_dependency(${package})\n")
    endforeach()
    string(APPEND code "${pkgconfig}")
    string(APPEND code "include(\"\${CMAKE_CURRENT_LIST_DIR}/GaleTargets.cmake\")\n")
    file(WRITE ${config} "${code}")
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/GaleConfigVersion.cmake
                                     VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
    install(FILES ${config} ${PROJECT_BINARY_DIR}/package/GaleConfigVersion.cmake
            DESTINATION ${GALE_INSTALL_CMAKEDIR})
    install(EXPORT GaleTargets NAMESPACE Gale:: DESTINATION ${GALE_INSTALL_CMAKEDIR})
    _gale_write_pkgconfig_file()
endfunction()

# gale.pc: every library, highest layer first so that a static link resolves downwards. A static
# package names its dependencies as its own (plain `pkg-config --libs gale` links); a shared one
# keeps them private, as its libraries bring them.
function(_gale_write_pkgconfig_file)
    get_property(libraries GLOBAL PROPERTY GALE_INSTALLED_LIBRARIES)
    list(REVERSE libraries)
    set(libs "-L\${libdir}")
    foreach(library IN LISTS libraries)
        string(APPEND libs " -l${library}")
    endforeach()
    get_property(modules GLOBAL PROPERTY GALE_PACKAGE_PC_MODULES)
    list(REMOVE_DUPLICATES modules)
    list(JOIN modules " " modules)
    get_property(system GLOBAL PROPERTY GALE_PACKAGE_PC_LIBS)
    list(REMOVE_DUPLICATES system)
    list(JOIN system " " system)
    _gale_sanitizer_flags(sanitizers)
    if(sanitizers)
        string(APPEND libs " ${sanitizers}")
    endif()
    if(BUILD_SHARED_LIBS)
        set(requires "Requires.private: ${modules}\nLibs: ${libs}\nLibs.private: ${system}\n")
    else()
        set(requires "Requires: ${modules}\nLibs: ${libs} ${system}\n")
    endif()
    set(pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    if(IS_ABSOLUTE "${pcdir}")
        set(prefix "${CMAKE_INSTALL_PREFIX}")
    else()
        file(RELATIVE_PATH up "/prefix/${pcdir}" "/prefix")
        string(REGEX REPLACE "/$" "" up "${up}")
        set(prefix "\${pcfiledir}/${up}")
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/package/gale.pc
         "prefix=${prefix}\nlibdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\nincludedir=\${prefix}/${GALE_INSTALL_INCLUDEDIR}\n\n"
         "Name: gale\nDescription: The Tarrowind 2-D game engine (C++20): core, renderer, scene, audio, skeleton, widgets, Linux platform\n"
         "Version: ${PROJECT_VERSION}\n${requires}Cflags: -I\${includedir}\n")
    install(FILES ${PROJECT_BINARY_DIR}/package/gale.pc DESTINATION ${pcdir})
endfunction()

# gale_use_headers_of(target imported-target): the imported library's include folders (as SYSTEM),
# definitions and compile options, without linking it.
function(gale_use_headers_of target library)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_OPTIONS>)
endfunction()

# gale_load_on_first_use(target LIBRARY name SONAME_DEFINE define HEADERS imported-target): `target`
# opens the library with dlopen when it first needs it (core/SharedLibrary.h) instead of linking it,
# so a run that never calls it never loads it. The library's headers stay on the include path (as
# SYSTEM) for types and constants, and `define` names, as a string, the soname of the library file
# this build found, so that the file opened at run time is the version the headers describe.
function(gale_load_on_first_use target)
    cmake_parse_arguments(ARG "" "LIBRARY;SONAME_DEFINE;HEADERS" "" ${ARGN})
    gale_use_headers_of(${target} ${ARG_HEADERS})

    find_library(GALE_${ARG_LIBRARY}_FILE NAMES ${ARG_LIBRARY} NO_CACHE REQUIRED)
    get_filename_component(real "${GALE_${ARG_LIBRARY}_FILE}" REALPATH)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
    string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" found "${dump}")
    if(NOT status EQUAL 0 OR NOT found)
        message(FATAL_ERROR "no soname in ${real} (${CMAKE_OBJDUMP} -p)")
    endif()
    target_compile_definitions(${target} PRIVATE ${ARG_SONAME_DEFINE}="${CMAKE_MATCH_1}")
endfunction()
