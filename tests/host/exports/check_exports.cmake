# Lists the symbols libzarnquib.so defines for dynamic linking and fails
# unless the list is exactly EXPECTED (names separated by ',', in the order
# nm sorts them).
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
string(REPLACE "," ";" expected "${EXPECTED}")
if(NOT names STREQUAL expected)
  list(JOIN names "\n  " shown)
  message(FATAL_ERROR "libzarnquib.so exports other than ${EXPECTED}:\n  ${shown}")
endif()
message(STATUS "libzarnquib.so exports ${EXPECTED}")
