# cmake -DLIBRARY=<libgeodex.so> -DNM=<nm> -DOBJDUMP=<objdump> -P check_exports.cmake
set(expected
  _Z11setzeSpannePKcS0_
  _Z5setXY8wxString
  _Z6getPlzPKc
  _Z8existOrtR8wxString
  _Z8pruefRadPKc
  _Z9getGeodexPKc
  _Z9loadPlzXyv
  it)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n expected: ${expected}\n found:    ${found}")
endif()

# `it` is data, the rest are functions.
foreach(line IN LISTS lines)
  if(line MATCHES " it$" AND NOT line MATCHES " [BD] it$")
    message(FATAL_ERROR "it is not exported as data: ${line}")
  endif()
  if(line MATCHES " _Z" AND NOT line MATCHES " T _Z")
    message(FATAL_ERROR "not a function: ${line}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${out}")
set(wx)
foreach(entry IN LISTS needed)
  if(entry MATCHES "libwx")
    string(REGEX REPLACE "NEEDED +" "" lib "${entry}")
    list(APPEND wx ${lib})
  endif()
endforeach()
if(NOT wx MATCHES "^libwx_baseu-3\\.[0-9]+\\.so[.0-9]*$")
  message(FATAL_ERROR "wx libraries linked: '${wx}', expected wx base alone")
endif()
if(NOT out MATCHES "SONAME +libgeodex\\.so\\.1\n")
  message(FATAL_ERROR "no SONAME libgeodex.so.1")
endif()
message(STATUS "exports: ${found}; wx: ${wx}")
