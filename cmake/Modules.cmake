# The functions every module, test, benchmark, fuzz and tool folder calls.
#
#   zq_module([NAME n] [SOURCES ...] [DEPS ...] [SHARED] [TEST_TOOL])
#       One static library per folder; its name is the folder path with '/'
#       turned into '_' (engine/core/debug -> engine_core_debug). Sources
#       default to the folder's *.cpp and *.c. Modules outside pellnet/ and
#       tools/ are linked whole into libzarnquib.so, except TEST_TOOL ones:
#       tests link those themselves, and the library carries only the test
#       tools' entry (host/shell/testtools) and what it uses, and only when
#       ZQ_TEST_TOOLS is on.
#   zq_test([NAME n] [SOURCES ...] [DEPS ...] [THREADED] [LOCK resource])
#       One GoogleTest program per folder, one CTest test running all its cases;
#       folders listed in cmake/test_groups.txt join a group program instead.
#       THREADED suites are also built and run under ThreadSanitizer; the
#       cases of a LOCK suite never run beside another holder of the lock.
#   zq_bench([NAME n] [SOURCES ...] [DEPS ...])
#   zq_fuzz(NAME n SOURCES ... [DEPS ...] [CORPUS dir] [RUNS n])
#       A LLVMFuzzerTestOneInput target, run by CTest for a bounded count.
#   zq_tool(NAME n [SOURCES ...] [DEPS ...])
#
# Include paths are rooted at the top of the tree: #include "engine/core/debug/assert.h".

# Truncation by bounded formatters is intended throughout (texts are cut at
# their buffers), so that one warning stays off (GCC's only).
set(ZQ_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZQ_WARNINGS -Wno-format-truncation)
endif()
option(ZQ_WERROR "Treat warnings as errors" ON)
if(ZQ_WERROR)
  list(APPEND ZQ_WARNINGS -Werror)
endif()

add_library(zq_options INTERFACE)
target_include_directories(zq_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(zq_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${ZQ_WARNINGS}> $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wno-unused-parameter>)
target_compile_definitions(zq_options INTERFACE
  $<$<CONFIG:Debug>:ZQ_DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:ZQ_RELEASE=1>)
# Source paths in __FILE__ texts and in debug information are relative to
# the top of the tree: a build names no machine's folders, and an object the
# compiler cache made in another checkout names none of that checkout's.
target_compile_options(zq_options INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
find_package(Threads REQUIRED)
target_link_libraries(zq_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(ZQ_SANITIZE STREQUAL "address")
  set(zq_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZQ_SANITIZE STREQUAL "thread")
  set(zq_san -fsanitize=thread -fno-omit-frame-pointer)
else()
  set(zq_san "")
endif()
if(zq_san)
  # Line tables are all a sanitizer report needs; full debug information
  # doubles the compile and link time of these trees. The library runs
  # optimised as it ships; a test program's own code, mostly GoogleTest's
  # macros, compiles a third faster without optimisation.
  target_compile_options(zq_options INTERFACE ${zq_san} -g1
    $<IF:$<BOOL:$<TARGET_PROPERTY:ZQ_TEST_PROGRAM>>,-O0,-O1>)
  target_link_options(zq_options INTERFACE ${zq_san})
  target_compile_definitions(zq_options INTERFACE ZQ_SANITIZED=1)
endif()
# The test command's release tree compiles its test programs' own code, mostly
# GoogleTest's macros, without optimisation, as the sanitizer trees do, which
# saves compile time. The modules keep the build type's flags, as they ship.
option(ZQ_UNOPTIMISED_TEST_PROGRAMS "Compile the test programs' own code without optimisation" OFF)
if(ZQ_UNOPTIMISED_TEST_PROGRAMS AND NOT zq_san)
  target_compile_options(zq_options INTERFACE $<$<BOOL:$<TARGET_PROPERTY:ZQ_TEST_PROGRAM>>:-O0>)
endif()
# GCC 12 at -O3 reports overlapping copies inside std::string that cannot
# happen (a known fault of that release), on the tests' string building; the library's own
# code stays under the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zq_options INTERFACE
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:$<TARGET_PROPERTY:ZQ_TEST_PROGRAM>>>:-Wno-restrict>)
endif()
# libFuzzer steers by the edges it sees: the code under test, not only the
# target's own file, needs the coverage hooks.
if(ZQ_LIBFUZZER)
  target_compile_options(zq_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# lld links the ~300 programs of a test tree several times faster than ld.bfd.
find_program(ZQ_LLD ld.lld)
if(ZQ_LLD)
  target_link_options(zq_options INTERFACE -fuse-ld=lld)
endif()

add_custom_target(zq_threaded_tests)

# Unity batches: a target's C++ sources are compiled a few at a time as one
# translation unit, which parses the shared headers (GoogleTest, the engine's
# own) once per batch instead of once per file. The batch files include the
# sources by their path from the top of the tree, so they read the same in
# every checkout and compiler caches hit across clones. A source that cannot
# share a translation unit is named in cmake/unity_alone.txt.
option(ZQ_UNITY "Compile each target's C++ sources in batches" ON)
set(ZQ_UNITY_BATCH 12 CACHE STRING "Sources per unity batch")
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt zq_unity_alone REGEX "^[^#]")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt)

function(zq_unity_sources out target)
  if(NOT ZQ_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(batch "")
  set(index 0)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(NOT abs MATCHES "\\.cpp$" OR rel MATCHES "^\\.\\./" OR rel IN_LIST zq_unity_alone)
      list(APPEND result ${abs})
      continue()
    endif()
    list(APPEND batch ${rel})
    list(LENGTH batch count)
    if(count EQUAL ZQ_UNITY_BATCH)
      zq_flush_unity_batch()
    endif()
  endforeach()
  zq_flush_unity_batch()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Moves the sources of `batch` into `result`: a lone source as itself, more
# as a batch file that includes them. The file is rewritten only when its
# text changes, so a reconfigure does not rebuild it.
macro(zq_flush_unity_batch)
  list(LENGTH batch count)
  if(count EQUAL 1)
    list(APPEND result ${CMAKE_SOURCE_DIR}/${batch})
  elseif(count GREATER 1)
    list(TRANSFORM batch PREPEND "#include \"" OUTPUT_VARIABLE lines)
    list(TRANSFORM lines APPEND "\"\n")
    string(JOIN "" text ${lines})
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    list(APPEND result ${file})
    math(EXPR index "${index} + 1")
  endif()
  set(batch "")
endmacro()

function(zq_folder_name out prefix)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^(tests|bench|fuzz)/" "" rel "${rel}")
  string(REPLACE "/" "_" name "${rel}")
  set(${out} "${prefix}${name}" PARENT_SCOPE)
endfunction()

function(zq_default_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(zq_module)
  cmake_parse_arguments(M "SHARED;TEST_TOOL" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT M_NAME)
    zq_folder_name(M_NAME "")
  endif()
  if(NOT M_SOURCES)
    zq_default_sources(M_SOURCES)
  endif()
  zq_unity_sources(M_SOURCES ${M_NAME} ${M_SOURCES})
  if(M_SHARED)
    add_library(${M_NAME} SHARED ${M_SOURCES})
  elseif(M_SOURCES)
    add_library(${M_NAME} STATIC ${M_SOURCES})
  else()
    add_library(${M_NAME} INTERFACE)
    target_link_libraries(${M_NAME} INTERFACE zq_options ${M_DEPS})
    return()
  endif()
  target_link_libraries(${M_NAME} PUBLIC zq_options ${M_DEPS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT M_SHARED AND NOT M_TEST_TOOL AND NOT rel MATCHES "^(pellnet|tools)(/|$)")
    set_property(GLOBAL APPEND PROPERTY ZQ_LIB_MODULES ${M_NAME})
  endif()
endfunction()

# Test groups: the programs of the folders listed in cmake/test_groups.txt
# build as one program per folder prefix (threaded and plain suites apart),
# so their sources share unity batches and GoogleTest's headers are parsed a
# few times per group instead of once per program. A program stays alone
# when it holds a LOCK, when its folder's CMakeLists.txt refers to its
# target after creating it (extra options, dependencies, definitions), or
# when cmake/test_groups.txt names it after a '-'.
option(ZQ_TEST_GROUPS "Build the test programs of cmake/test_groups.txt as one program per group" ON)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/test_groups.txt zq_test_group_lines REGEX "^[^#]")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/test_groups.txt)
set(zq_test_group_prefixes "")
set(zq_test_group_alone "")
foreach(line IN LISTS zq_test_group_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^-(.+)$")
    list(APPEND zq_test_group_alone ${CMAKE_MATCH_1})
  elseif(line)
    list(APPEND zq_test_group_prefixes ${line})
  endif()
endforeach()

# Sets `out` to the group program `name` joins, or to "" when it builds alone.
function(zq_test_group_of out name threaded lock)
  set(${out} "" PARENT_SCOPE)
  if(NOT ZQ_TEST_GROUPS OR lock OR name IN_LIST zq_test_group_alone)
    return()
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # The longest listed prefix of the folder names its group.
  set(prefix "")
  foreach(candidate IN LISTS zq_test_group_prefixes)
    string(LENGTH "${candidate}" length)
    string(LENGTH "${prefix}" longest)
    if((folder STREQUAL candidate OR folder MATCHES "^${candidate}/") AND length GREATER longest)
      set(prefix ${candidate})
    endif()
  endforeach()
  if(NOT prefix)
    return()
  endif()
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt listing)
  string(REGEX REPLACE "NAME[ \t\r\n]+${name}([^A-Za-z0-9_]|$)" "\\1" listing "${listing}")
  if(listing MATCHES "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)")
    return()
  endif()
  string(REGEX REPLACE "^tests/" "" group "${prefix}")
  string(REPLACE "/" "_" group "group_${group}")
  if(threaded)
    string(APPEND group "_threaded")
  endif()
  set(${out} ${group} PARENT_SCOPE)
endfunction()

function(zq_test)
  if(NOT ZQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED" "NAME;LOCK" "SOURCES;DEPS" ${ARGN})
  if(ZQ_SANITIZE STREQUAL "thread" AND NOT T_THREADED)
    return()
  endif()
  if(NOT T_NAME)
    zq_folder_name(T_NAME "test_")
  endif()
  if(NOT T_SOURCES)
    zq_default_sources(T_SOURCES)
  endif()
  zq_test_group_of(group ${T_NAME} "${T_THREADED}" "${T_LOCK}")
  if(group)
    set(sources "")
    foreach(src IN LISTS T_SOURCES)
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND sources ${abs})
    endforeach()
    # The group program is made at the top of the tree, where imported
    # targets found in this folder are visible only once made global.
    foreach(dep IN LISTS T_DEPS)
      if(TARGET ${dep})
        get_target_property(imported ${dep} IMPORTED)
        get_target_property(global ${dep} IMPORTED_GLOBAL)
        if(imported AND NOT global)
          set_property(TARGET ${dep} PROPERTY IMPORTED_GLOBAL TRUE)
        endif()
      endif()
    endforeach()
    get_property(known GLOBAL PROPERTY ZQ_TEST_GROUPS)
    if(NOT group IN_LIST known)
      set_property(GLOBAL APPEND PROPERTY ZQ_TEST_GROUPS ${group})
    endif()
    set_property(GLOBAL APPEND PROPERTY ZQ_TEST_GROUP_${group}_SOURCES ${sources})
    set_property(GLOBAL APPEND PROPERTY ZQ_TEST_GROUP_${group}_DEPS ${T_DEPS})
    set_property(GLOBAL APPEND PROPERTY ZQ_TEST_GROUP_${group}_MEMBERS ${T_NAME})
    if(T_THREADED)
      set_property(GLOBAL PROPERTY ZQ_TEST_GROUP_${group}_THREADED ON)
    endif()
    return()
  endif()
  zq_add_test_program(${T_NAME} "${T_THREADED}" "${T_LOCK}" ${CMAKE_CURRENT_BINARY_DIR}
                      SOURCES ${T_SOURCES} DEPS ${T_DEPS})
endfunction()

function(zq_add_test_program name threaded lock workdir)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  zq_unity_sources(P_SOURCES ${name} ${P_SOURCES})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE zq_options ${P_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES ZQ_TEST_PROGRAM ON)
  set(label unit)
  if(threaded)
    set(label threaded)
    add_dependencies(zq_threaded_tests ${name})
  endif()
  # LOCK names a resource the suite shares with others across processes (a
  # file beside the programs): ctest runs no two holders of it at once.
  set(lock_property "")
  if(lock)
    set(lock_property RESOURCE_LOCK ${lock})
  endif()
  # One CTest test per program: every case runs in one process, so the
  # program starts (and, under the sanitizers, maps its shadow memory) once,
  # not once per case. `bin/test_x --gtest_filter=...` runs single cases.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${workdir}
    LABELS ${label}
    ENVIRONMENT "ZQ_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    ${lock_property})
endfunction()

# Makes the group programs once every folder has recorded its tests; each
# runs in a working directory of its own.
function(zq_link_test_groups)
  get_property(groups GLOBAL PROPERTY ZQ_TEST_GROUPS)
  foreach(group IN LISTS groups)
    get_property(sources GLOBAL PROPERTY ZQ_TEST_GROUP_${group}_SOURCES)
    get_property(deps GLOBAL PROPERTY ZQ_TEST_GROUP_${group}_DEPS)
    get_property(threaded GLOBAL PROPERTY ZQ_TEST_GROUP_${group}_THREADED)
    list(REMOVE_DUPLICATES deps)
    set(workdir ${CMAKE_BINARY_DIR}/tests/groups/${group})
    file(MAKE_DIRECTORY ${workdir})
    zq_add_test_program(test_${group} "${threaded}" "" ${workdir} SOURCES ${sources} DEPS ${deps})
  endforeach()
endfunction()

function(zq_bench)
  if(NOT ZQ_BUILD_BENCH OR ZQ_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT B_NAME)
    zq_folder_name(B_NAME "bench_")
  endif()
  if(NOT B_SOURCES)
    zq_default_sources(B_SOURCES)
  endif()
  find_package(benchmark REQUIRED)
  zq_unity_sources(B_SOURCES ${B_NAME} ${B_SOURCES})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE zq_options ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(zq_fuzz)
  if(NOT ZQ_BUILD_FUZZ OR ZQ_SANITIZE STREQUAL "thread")
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;CORPUS;RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  set(target fuzz_${F_NAME})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE zq_options ${F_DEPS})
  if(ZQ_LIBFUZZER)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE zq_fuzz_driver)
  endif()
  set(args -runs=${F_RUNS})
  if(F_CORPUS)
    list(APPEND args ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  endif()
  if(ZQ_BUILD_TESTS)
    add_test(NAME ${target} COMMAND ${target} ${args})
    set_tests_properties(${target} PROPERTIES LABELS fuzz)
  endif()
endfunction()

function(zq_tool)
  cmake_parse_arguments(X "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT X_SOURCES)
    zq_default_sources(X_SOURCES)
  endif()
  zq_unity_sources(X_SOURCES ${X_NAME} ${X_SOURCES})
  add_executable(${X_NAME} ${X_SOURCES})
  target_link_libraries(${X_NAME} PRIVATE zq_options ${X_DEPS})
endfunction()

# libzarnquib.so: every library module, whole, behind the one exported entry,
# and with ZQ_TEST_TOOLS the test tools' module behind their own.
function(zq_link_library)
  get_property(mods GLOBAL PROPERTY ZQ_LIB_MODULES)
  set(map ${CMAKE_SOURCE_DIR}/cmake/zarnquib.map)
  if(ZQ_TEST_TOOLS)
    list(APPEND mods host_shell_testtools)
    set(map ${CMAKE_SOURCE_DIR}/cmake/zarnquib_test_tools.map)
  endif()
  add_library(zarnquib SHARED ${CMAKE_SOURCE_DIR}/cmake/library_anchor.cpp)
  target_link_libraries(zarnquib PRIVATE zq_options)
  # Whole archives first on the link line (options precede libraries), then
  # the modules again as plain libraries so their own dependencies follow.
  set(archives "")
  foreach(m IN LISTS mods)
    list(APPEND archives $<TARGET_FILE:${m}>)
  endforeach()
  if(mods)
    target_link_options(zarnquib PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
    target_link_libraries(zarnquib PRIVATE ${mods})
    add_dependencies(zarnquib ${mods})
  endif()
  if(NOT ZQ_SANITIZE)
    target_link_options(zarnquib PRIVATE -Wl,--no-undefined)
  endif()
  target_link_options(zarnquib PRIVATE -Wl,--version-script=${map})
  set_property(TARGET zarnquib APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
