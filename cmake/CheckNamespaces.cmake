# One namespace per library: every external symbol a library defines
# belongs to the namespace named after it (io's to io::, the window
# module's to window::), so no library puts names in the global namespace
# or in another library's. Reads the archives with nm.
#
#   cmake -DNM=<nm> "-DLIBRARIES=ns=archive;ns=archive..." -P cmake/CheckNamespaces.cmake
#
# The window module's entry point is C and global by design: dlsym finds it
# by name.

foreach(_var NM LIBRARIES)
  if(NOT ${_var})
    message(FATAL_ERROR "CheckNamespaces: pass -D${_var}=...")
  endif()
endforeach()

set(_allowed "N480WindowModule")
set(_wrappers "vtable for |typeinfo for |typeinfo name for |VTT for |guard variable for |non-virtual thunk to |virtual thunk to |construction vtable for ")
set(_bad 0)
foreach(_pair ${LIBRARIES})
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _ns)
  list(GET _pair 1 _archive)
  execute_process(COMMAND ${NM} -C -g --defined-only ${_archive}
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(SEND_ERROR "CheckNamespaces: cannot read ${_archive}")
    math(EXPR _bad "${_bad} + 1")
    continue()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line ${_lines})
    # Strong definitions only: weak ones are template and inline copies.
    if(NOT _line MATCHES "^[0-9a-f]+ [TDBR] (.*)$")
      continue()
    endif()
    set(_symbol "${CMAKE_MATCH_1}")
    if(_symbol MATCHES "^__(odr_asan|asan|tsan|ubsan|sancov)")
      continue() # what a sanitizer's instrumentation adds
    endif()
    string(REGEX REPLACE "^(${_wrappers})" "" _name "${_symbol}")
    list(FIND _allowed "${_name}" _known)
    if(_name MATCHES "^${_ns}::" OR NOT _known EQUAL -1)
      continue()
    endif()
    message(SEND_ERROR "${_archive}: ${_symbol} is outside namespace ${_ns}")
    math(EXPR _bad "${_bad} + 1")
  endforeach()
endforeach()
if(_bad GREATER 0)
  message(FATAL_ERROR "CheckNamespaces: ${_bad} symbols outside their library's namespace")
endif()
list(LENGTH LIBRARIES _count)
message(STATUS "Namespaces: ${_count} libraries checked")
