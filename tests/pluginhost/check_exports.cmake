# Compares the functions the header says the executable exports (LUMA_API) with the
# luma_/lui_/lplugin_ symbols the executable's dynamic table really exports.
# Usage: cmake -DHEADER=luma.h -DBINARY=lumawell -P check_exports.cmake
file(READ "${HEADER}" header)
string(REGEX MATCHALL "\nLUMA_API[^;(]*[ *]([a-z_0-9]+)\\(" declarations "${header}")
set(declared)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *]([a-z_0-9]+)\\($" "\\1" name "${declaration}")
  list(APPEND declared ${name})
endforeach()

execute_process(COMMAND nm -D --defined-only "${BINARY}" OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${BINARY}")
endif()
string(REGEX MATCHALL " T (luma_[a-z_0-9]+|lui_[a-z_0-9]+|lplugin_[a-z_0-9]+)" rows "${symbols}")
set(exported)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^ T " "" name "${row}")
  list(APPEND exported ${name})
endforeach()

list(SORT declared)
list(SORT exported)
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(undeclared ${exported})
list(REMOVE_ITEM undeclared ${declared})
list(LENGTH declared count)
if(missing OR undeclared OR count LESS 80)
  message(FATAL_ERROR "declared but not exported: ${missing}\nexported but not declared: ${undeclared}\n(${count} declared)")
endif()
message(STATUS "${count} functions declared and exported")
