# Finds every module, test, benchmark, fuzz and tool folder and adds it.
# A folder takes part when it holds a CMakeLists.txt; folders never add
# their children themselves.
set(ZQ_SOURCE_ROOTS
  platform engine allocator host quib quibinterface kiv kivaux kodb admanager pellnet tools)
if(ZQ_BUILD_TESTS)
  enable_testing()
  list(APPEND ZQ_SOURCE_ROOTS tests)
endif()
if(ZQ_BUILD_BENCH)
  list(APPEND ZQ_SOURCE_ROOTS bench)
endif()
if(ZQ_BUILD_FUZZ)
  list(APPEND ZQ_SOURCE_ROOTS fuzz)
endif()

set(zq_found "")
foreach(root IN LISTS ZQ_SOURCE_ROOTS)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${root})
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/*CMakeLists.txt)
    list(APPEND zq_found ${lists})
  endif()
endforeach()
list(FILTER zq_found INCLUDE REGEX "/CMakeLists\\.txt$")
list(SORT zq_found)
foreach(list_file IN LISTS zq_found)
  get_filename_component(dir ${list_file} DIRECTORY)
  add_subdirectory(${dir})
endforeach()

zq_link_library()
zq_link_test_groups()
