# Lists the symbols libzarnquib.so defines for dynamic linking and fails
# unless the list is exactly VORO_GetInterface.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "VORO_GetInterface")
  list(JOIN names "\n  " shown)
  message(FATAL_ERROR "libzarnquib.so exports more or less than VORO_GetInterface:\n  ${shown}")
endif()
message(STATUS "libzarnquib.so exports VORO_GetInterface only")
