# Build conventions of the suite, kept in one place.
#
# The build lays its output out as the install tree: programs and modules in
# SUITE_OUT_DIR with config/, update/, system/, resource/ and template/ beside
# them, so every program finds its files relative to its own folder.

include(GoogleTest)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(SUITE_OUT_DIR ${CMAKE_BINARY_DIR}/out CACHE PATH "Program folder of the built suite")
set(SUITE_PLUGIN_DIR ${SUITE_OUT_DIR}/system/formula/standard)
file(MAKE_DIRECTORY ${SUITE_OUT_DIR})

# The compiler cache sees every path below the source folder as a relative one and leaves the
# working folder out of its hash, so a clone in another folder reuses the cache of an earlier
# build of the same sources (the debug information then names the folder of that build).
# The precompiled headers below take the sloppiness the cache needs for them; a header made in
# this build is newer than the compile that reads it, which would otherwise turn the cache's
# direct mode off for every file that uses it.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    # A unity batch includes its sources by their full paths: __FILE__ names them below the
    # source folder, so the batch's preprocessed text is the same in every clone.
    add_compile_options(-fpch-preprocess -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

# mold links the many test programs in a fraction of the default linker's time.
find_program(SUITE_MOLD mold)
if(SUITE_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# address: ASan + UBSan; thread: TSan.
set(SUITE_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
if(SUITE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(SUITE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(SUITE_SANITIZE)
    # Sanitizer trees only run tests: -Og with line tables (all a report needs) compiles in a
    # third to a half of the time of -O1 and a sixth of -O2 -g. Below -O2 GCC 12 takes
    # libstdc++'s own <regex> for using uninitialised values.
    add_compile_options(-Og -g1 -Wno-maybe-uninitialized)
endif()
# In the ASan tree the tests' own code is checked by ASan for the heap and globals alone and not
# optimised: UBSan's checks of every member call and access make GoogleTest's macros a third
# more work for the compiler's back end, -Og a further sixth, and the guards around each of
# their many temporaries on the stack a fifth of the rest; the code under test keeps every
# check and -Og. The tests' precompiled headers take the same flags.
set(SUITE_TEST_CXX_FLAGS)
if(SUITE_SANITIZE STREQUAL "address")
    set(SUITE_TEST_CXX_FLAGS -fno-sanitize=undefined -O0 --param=asan-stack=0
        -fno-sanitize-address-use-after-scope)
endif()

# Unity builds in the sanitizer trees, which are built whole and only run tests: a target's
# sources are compiled eight to a file, so the headers and templates they share are compiled once
# per batch. The plain tree keeps a file per object for quick rebuilds while editing. A file
# whose file-local names clash with a neighbour's is kept out with SKIP_UNITY_BUILD_INCLUSION.
if(SUITE_SANITIZE)
    set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources in batches")
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
    # A batch includes its sources, and GCC takes a class of an included file that uses a type
    # of the file's anonymous namespace for one in a header, which it warns of.
    add_compile_options(-Wno-subobject-linkage)
endif()

# Narrow literals are GBK text: GB18030 gives every GBK character the same bytes,
# and unlike GBK it can encode the "µ" in libstdc++'s <chrono>.
set(SUITE_CXX_FLAGS -finput-charset=UTF-8 -fexec-charset=GB18030 -Wall -Wextra -Werror=return-local-addr)
# The developers' plain tree (RelWithDebInfo or Debug, the project's GCC 12, no flags of the
# user's) keeps warnings at zero; a compiler's false alarm is silenced at its line. Any other
# build type, compiler or flags shows its warnings and builds on.
set(_suite_werror_default OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\." AND "${CMAKE_CXX_FLAGS}" STREQUAL "")
    set(_suite_werror_default ON)
endif()
option(SUITE_WARNINGS_AS_ERRORS "Fail the plain build on any warning" ${_suite_werror_default})
if(SUITE_WARNINGS_AS_ERRORS AND NOT SUITE_SANITIZE)
    list(APPEND SUITE_CXX_FLAGS -Werror)
endif()
# GCC 12 at -O3 takes the copy in libstdc++'s "text" + std::string for an overlapping one
# (GCC bug 105329): a false alarm in the library's code, not ours.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND SUITE_CXX_FLAGS -Wno-restrict)
endif()

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
pkg_check_modules(MOSQUITTOPP REQUIRED IMPORTED_TARGET libmosquittopp)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

function(_suite_common target)
    target_compile_options(${target} PRIVATE ${SUITE_CXX_FLAGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# suite_library(name SOURCES ... [DEPS ...]): static library of shared code.
function(suite_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    _suite_common(${name})
    _suite_reuse_pch(${name} library)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# suite_program(name SOURCES ... [DEPS ...] [EDITIONS]): a deliverable program in the program
# folder; with EDITIONS also under the foreign edition's name "name_Sp", a hard link beside it
# (a program takes its edition from the name it was started by).
function(suite_program name)
    cmake_parse_arguments(ARG "EDITIONS" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _suite_common(${name})
    _suite_reuse_pch(${name} program)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_OUT_DIR})
    add_dependencies(${name} suite_install_tree)
    if(ARG_EDITIONS)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${name}> ${SUITE_OUT_DIR}/${name}_Sp)
    endif()
endfunction()

# suite_module(name SOURCES ... [DEPS ...] [DIR folder]): a loadable module
# ("Quoteport.so"), loaded by path from the program folder or DIR below it.
function(suite_module name)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;DEPS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    _suite_common(${name})
    _suite_reuse_pch(${name} library)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set(dir ${SUITE_OUT_DIR})
    if(ARG_DIR)
        set(dir ${SUITE_OUT_DIR}/${ARG_DIR})
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${dir})
    add_dependencies(${name} suite_install_tree)
endfunction()

# suite_shared_library(name SOURCES ... [DEPS ...]): a linked shared library ("libScriptweld.so").
function(suite_shared_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    _suite_common(${name})
    _suite_reuse_pch(${name} library)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${SUITE_OUT_DIR})
endfunction()

# Where tests find the folders and the programs they start (tools/testing/suite_paths.h): the
# paths live in one object, so no test's command line names the folder of the clone.
add_library(suite_paths STATIC ${PROJECT_SOURCE_DIR}/tools/testing/suite_paths.cpp)
_suite_common(suite_paths)
target_compile_definitions(suite_paths PRIVATE SUITE_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}"
    SUITE_OUT_DIR_PATH="${SUITE_OUT_DIR}" SUITE_BUILD_DIR_PATH="${CMAKE_BINARY_DIR}")
set(SUITE_PATHS_INCLUDE "SHELL:-include ${PROJECT_SOURCE_DIR}/tools/testing/suite_paths.h")

# suite_build_path(target MACRO path): MACRO gives the target's code `path`, a file or folder
# of the build tree, as a C string.
function(suite_build_path target macro path)
    set(relative "$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>")
    target_compile_definitions(${target} PRIVATE "${macro}=(::suite_testing::BuildPath(\"${relative}\"))")
    get_target_property(is_test ${target} SUITE_TEST)
    if(NOT is_test)
        target_compile_options(${target} PRIVATE "${SUITE_PATHS_INCLUDE}")
    endif()
    target_link_libraries(${target} PRIVATE suite_paths)
endfunction()

# suite_program_path(target MACRO program): the same for the built `program`, built first.
function(suite_program_path target macro program)
    suite_build_path(${target} ${macro} "$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
endfunction()

# The deadlines of waiting tests, stretched for this tree (tools/testing/test_deadline.h).
add_library(suite_test_deadline STATIC ${PROJECT_SOURCE_DIR}/tools/testing/test_deadline.cpp)
_suite_common(suite_test_deadline)

# The main of every test program sets the market's time zone, the C numeric locale and
# offscreen windows.
add_library(suite_test_main STATIC ${PROJECT_SOURCE_DIR}/tools/testing/suite_test_main.cpp)
target_link_libraries(suite_test_main PUBLIC GTest::gtest GTest::gmock suite_paths suite_test_deadline)

# Precompiled headers, one per kind of target, each made once and reused by every target of its
# kind: parsing the standard library, GoogleTest and GoogleMock is most of a small file's
# compile. Targets of a kind share their flags; a target whose flags do not fit gets a warning
# (an error in the plain tree).
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them. The plain tree, which compiles at -O2
# with warnings as errors, does so by default: there GCC 12's -Warray-bounds misfires on inlined
# string concatenations once the standard headers come precompiled.
if(NOT SUITE_SANITIZE AND NOT DEFINED CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
set(SUITE_PCH_STANDARD <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable>
    <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <deque> <filesystem> <fstream> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <utility>
    <vector>)
# CMake makes a target's header only for a target with a source of its own.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/suite_pch.cpp CONTENT "")
add_library(suite_pch_library OBJECT ${CMAKE_BINARY_DIR}/suite_pch.cpp)
_suite_common(suite_pch_library)
target_precompile_headers(suite_pch_library PRIVATE ${SUITE_PCH_STANDARD})

# Qt gives the programs that use it -fPIC; every test takes it, so one header serves all tests.
add_library(suite_pch_test OBJECT ${CMAKE_BINARY_DIR}/suite_pch.cpp)
_suite_common(suite_pch_test)
target_compile_options(suite_pch_test PRIVATE ${SUITE_TEST_CXX_FLAGS})
target_link_libraries(suite_pch_test PRIVATE GTest::gtest GTest::gmock)
# Every test sees the paths of tools/testing/suite_paths.h, here or by -include, which must come
# before any other code.
target_precompile_headers(suite_pch_test PRIVATE <tools/testing/suite_paths.h> <gtest/gtest.h>
    <gmock/gmock.h> ${SUITE_PCH_STANDARD})

# The targets that use Qt take a header of their kind with Qt and the suite's most included ui/
# headers in it as well. Qt's keyword macros are off in these trees: a file of a Qt target then
# sees Qt's headers whether it includes them or not, and the formula records have members named
# like them.
if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    find_package(Qt6 REQUIRED COMPONENTS Widgets Multimedia)
    add_compile_definitions(QT_NO_KEYWORDS)
    set(SUITE_PCH_QT <QApplication> <QByteArray> <QColor> <QCoreApplication> <QCursor> <QDateTime>
        <QDir> <QEvent> <QFileInfo> <QFont> <QFontMetrics> <QGuiApplication> <QImage> <QKeyEvent>
        <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPoint> <QPointer> <QRect> <QRegion> <QSize>
        <QString> <QStringList> <QTimer> <QUrl> <QWidget>
        <ui/color.h> <ui/controls.h> <ui/dialog.h> <ui/font.h> <ui/gdi.h> <ui/message.h> <ui/seam.h>
        <ui/text.h> <ui/wnd.h>)
    foreach(kind library test)
        add_library(suite_pch_qt_${kind} OBJECT ${CMAKE_BINARY_DIR}/suite_pch.cpp)
        _suite_common(suite_pch_qt_${kind})
        target_link_libraries(suite_pch_qt_${kind} PRIVATE Qt6::Widgets Qt6::Multimedia)
        get_target_property(headers suite_pch_${kind} PRECOMPILE_HEADERS)
        get_target_property(links suite_pch_${kind} LINK_LIBRARIES)
        if(links)
            target_link_libraries(suite_pch_qt_${kind} PRIVATE ${links})
        endif()
        target_precompile_headers(suite_pch_qt_${kind} PRIVATE ${headers} ${SUITE_PCH_QT})
        if(kind STREQUAL "test")
            target_compile_options(suite_pch_qt_test PRIVATE ${SUITE_TEST_CXX_FLAGS})
        endif()
    endforeach()
endif()

# A target's header is chosen at the end of the configure (suite_assign_pch), when its links are
# known.
function(_suite_reuse_pch target kind)
    set_target_properties(${target} PROPERTIES SUITE_PCH_KIND ${kind})
endfunction()

# Whether `target` links Qt, directly or through the targets it links.
function(_suite_links_qt target out)
    get_property(known GLOBAL PROPERTY _SUITE_LINKS_QT_${target} SET)
    if(known)
        get_property(result GLOBAL PROPERTY _SUITE_LINKS_QT_${target})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    set(result OFF)
    _suite_links_of(${target} links)
    foreach(link IN LISTS links)
        if(link MATCHES "^Qt6::")
            set(result ON)
            break()
        endif()
        if(TARGET "${link}")
            get_target_property(imported ${link} IMPORTED)
            if(NOT imported)
                _suite_links_qt(${link} linked)
                if(linked)
                    set(result ON)
                    break()
                endif()
            endif()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY _SUITE_LINKS_QT_${target} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# suite_assign_pch(): gives every target of the suite its kind's precompiled header, the one with
# Qt in it where the target links Qt. Called once, after every module is added.
function(suite_assign_pch)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    _suite_all_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(kind ${target} SUITE_PCH_KIND)
        if(NOT kind)
            continue()
        endif()
        if(kind STREQUAL "program")
            # The libraries' headers are made for position-independent code.
            target_compile_options(${target} PRIVATE -fPIC)
            set(kind library)
        endif()
        _suite_links_qt(${target} qt)
        if(qt)
            set(kind qt_${kind})
        endif()
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM suite_pch_${kind})
        add_dependencies(${target} suite_pch_${kind})
    endforeach()
endfunction()

# The targets and libraries `target` links itself and passes on to its users.
function(_suite_links_of target out)
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    set(result)
    foreach(link IN LISTS links interface_links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        list(APPEND result "${link}")
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_suite_all_targets out)
    set(targets)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND targets ${dir_targets})
        list(APPEND dirs ${subdirs})
    endwhile()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# suite_test(name SOURCES ... [DEPS ...] [LABELS ...] [TEST_PREFIX prefix] [RESOURCE_LOCK lock]
#            [TIMEOUT seconds] [COST seconds] [PER_CASE]):
# a GoogleTest program beside its module; TEST_PREFIX leads every ctest name, so `ctest -R` can
# pick the program's tests; RESOURCE_LOCK runs them one at a time (they share something of the
# machine, such as a program's one-instance lock); each case gets TIMEOUT seconds (300), beyond
# the deadlines of its own waits. COST is about what a case takes on the ASan tree: a tree that
# has no times of its own yet starts the long cases first, so a run on few cores does not end on
# one of them.
# A ctest entry runs one GoogleTest suite, its cases one after another in one process: a process
# of a sanitizer tree takes a second or two to start (Qt's fonts most of it), which short cases
# would otherwise pay each. Programs whose cases are long (COST) or that ask for PER_CASE get an
# entry per case, so parallel runs can spread them.
function(suite_test name)
    cmake_parse_arguments(ARG "PER_CASE" "TEST_PREFIX;RESOURCE_LOCK;TIMEOUT;COST" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _suite_common(${name})
    target_compile_options(${name} PRIVATE ${SUITE_TEST_CXX_FLAGS})
    set_target_properties(${name} PROPERTIES SUITE_TEST ON)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} suite_test_main)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        target_compile_options(${name} PRIVATE "${SUITE_PATHS_INCLUDE}")
    else()
        target_compile_options(${name} PRIVATE -fPIC) # as the tests' precompiled header
        _suite_reuse_pch(${name} test)
    endif()
    add_dependencies(${name} suite_install_tree)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if("threads" IN_LIST ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY SUITE_THREAD_TESTS ${name})
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_COST)
        list(APPEND properties COST ${ARG_COST})
    endif()
    if(ARG_LABELS)
        string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
        list(APPEND properties LABELS "${labels}")
    endif()
    if(NOT ARG_COST AND NOT ARG_PER_CASE)
        # Suites of one name live in several programs: the program's name tells them apart.
        if(NOT ARG_TEST_PREFIX)
            set(ARG_TEST_PREFIX ${name}.)
        endif()
        _suite_group_tests(${name} "${ARG_TEST_PREFIX}" ${ARG_TIMEOUT} "${ARG_LABELS}" "${ARG_RESOURCE_LOCK}")
        return()
    endif()
    set(prefix)
    if(ARG_TEST_PREFIX)
        set(prefix TEST_PREFIX "${ARG_TEST_PREFIX}")
    endif()
    gtest_discover_tests(${name}
        ${prefix}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# An entry per GoogleTest suite of `name`, listed before the tests run as gtest_discover_tests'
# PRE_TEST mode does (cmake/SuiteAddGroupTests.cmake).
function(_suite_group_tests name prefix timeout labels lock)
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set(ctest_file ${base}_suites.cmake)
    set(script ${PROJECT_SOURCE_DIR}/cmake/SuiteAddGroupTests.cmake)
    file(GENERATE OUTPUT ${base}_suites_include.cmake CONTENT
"set(EXECUTABLE [==[$<TARGET_FILE:${name}>]==])
set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(PREFIX [==[${prefix}]==])
set(CASE_TIMEOUT ${timeout})
set(LABELS [==[${labels}]==])
set(RESOURCE_LOCK [==[${lock}]==])
set(CTEST_FILE [==[${ctest_file}]==])
if(NOT EXISTS \"\${EXECUTABLE}\")
    add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
    return()
endif()
if(NOT EXISTS \"\${CTEST_FILE}\" OR NOT \"\${CTEST_FILE}\" IS_NEWER_THAN \"\${EXECUTABLE}\"
   OR NOT \"\${CTEST_FILE}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
   OR NOT \"\${CTEST_FILE}\" IS_NEWER_THAN [==[${script}]==])
    include([==[${script}]==])
endif()
include(\"\${CTEST_FILE}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_suites_include.cmake)
endfunction()

# suite_test_support(name SOURCES ... [DEPS ...]): test code that the tests of several modules
# link, compiled once as a test's sources are; its objects go into every test that lists it in
# DEPS.
function(suite_test_support name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} OBJECT ${ARG_SOURCES})
    _suite_common(${name})
    target_compile_options(${name} PRIVATE ${SUITE_TEST_CXX_FLAGS})
    set_target_properties(${name} PROPERTIES SUITE_TEST ON)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} GTest::gtest GTest::gmock)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        target_compile_options(${name} PRIVATE "${SUITE_PATHS_INCLUDE}")
    else()
        target_compile_options(${name} PRIVATE -fPIC)
        _suite_reuse_pch(${name} test)
    endif()
endfunction()

# suite_benchmark(name SOURCES ... [DEPS ...]): built, never run by ctest.
function(suite_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT benchmark_FOUND)
        return()
    endif()
    # Sanitizer trees only run tests: the benchmark is built there when asked for by name.
    set(exclude)
    if(SUITE_SANITIZE)
        set(exclude EXCLUDE_FROM_ALL)
    endif()
    add_executable(${name} ${exclude} ${ARG_SOURCES})
    _suite_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The run-time files beside the programs, refreshed on every build.
add_custom_target(suite_install_tree ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/install-tree ${SUITE_OUT_DIR}
    # The script language's reference goes with the programs that write and run scripts.
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_OUT_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/docs/script-language.md
            ${SUITE_OUT_DIR}/docs/script-language.md
    COMMENT "Laying out the install tree in ${SUITE_OUT_DIR}")

# suite_check_layers(modules): fails the configure when a target links a target of a higher
# module. `modules` lists the folders below the source folder, lowest first; a target belongs to
# the longest of them its folder lies in (the suite's own targets in the source folder itself sit
# below all). Test programs are left out: they may wire the code under test to its real
# neighbours above it.
function(suite_check_layers modules)
    _suite_all_targets(targets)
    set(faults)
    foreach(target IN LISTS targets)
        get_target_property(is_test ${target} SUITE_TEST)
        if(is_test)
            continue()
        endif()
        _suite_layer_of(${target} "${modules}" layer rank)
        _suite_links_of(${target} links)
        foreach(link IN LISTS links)
            if(NOT TARGET "${link}")
                continue()
            endif()
            get_target_property(imported ${link} IMPORTED)
            if(imported)
                continue()
            endif()
            _suite_layer_of(${link} "${modules}" link_layer link_rank)
            if(link_rank GREATER rank)
                list(APPEND faults "${target} (${layer}) links ${link} (${link_layer})")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(REMOVE_DUPLICATES faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "A lower module links a higher one:\n  ${text}")
    endif()
endfunction()

function(_suite_layer_of target modules out_layer out_rank)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
    set(layer "")
    set(rank -1)
    set(length 0)
    set(index 0)
    foreach(module IN LISTS modules)
        string(LENGTH "${module}" module_length)
        if((relative STREQUAL module OR relative MATCHES "^${module}/") AND module_length GREATER length)
            set(layer ${module})
            set(rank ${index})
            set(length ${module_length})
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out_layer} "${layer}" PARENT_SCOPE)
    set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()
