# Checks the library graph: each folder is one library, and a library may use
# only the libraries before it in the order below (lowest first). A source
# that includes a header of a later library, or a CMakeLists.txt that links
# one, fails the check; the order being total, no cycle can pass it.
#
#   cmake -DROOT=<repository> -P cmake/CheckLayering.cmake
#
# A new library takes its place in N480_LAYERS (and in the README's graph).
#
# Only platform/ and host/ meet the host: no other library includes a host
# header (N480_HOST_HEADERS: the operating system's interfaces, and the
# standard library's file system).

cmake_policy(SET CMP0057 NEW)

set(N480_LAYERS platform framework storage settings io remote status frontpanel control gas flow
    ozone actions diagnostics host)
# The resource builder, with what it may use: the framework, and the menu
# IDs the keyboard and the builder share (frontpanel/keyboard/MenuIds.h).
set(N480_TOOLS_MAY_USE platform framework frontpanel)

set(N480_HOST_FOLDERS platform host)
set(N480_HOST_HEADERS "unistd\\.h|fcntl\\.h|sys/[a-z_/]+\\.h|dirent\\.h|termios\\.h|poll\\.h|pty\\.h"
    "netinet/[a-z_]+\\.h|arpa/[a-z_]+\\.h|netdb\\.h|pthread\\.h|signal\\.h|csignal|dlfcn\\.h"
    "windows\\.h|filesystem")
list(JOIN N480_HOST_HEADERS "|" N480_HOST_HEADERS)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayering: pass -DROOT=<repository>")
endif()

set(_faults "")

# The index of a library in the order (-1: not one of them).
function(_layer_of name out)
  list(FIND N480_LAYERS "${name}" _i)
  set(${out} ${_i} PARENT_SCOPE)
endfunction()

# Whether `folder` may use the library `used`: those below it, or for a tool
# those of its list. `out` is 0 for a library outside the order.
function(_uses_above folder used allowed_max allowed_list out)
  _layer_of(${used} _u)
  set(_bad 0)
  if(_u LESS 0)
    set(_bad 0)
  elseif(allowed_list)
    list(FIND allowed_list ${used} _ok)
    if(_ok LESS 0)
      set(_bad 1)
    endif()
  elseif(_u GREATER allowed_max)
    set(_bad 1)
  endif()
  set(${out} ${_bad} PARENT_SCOPE)
endfunction()

function(_check_folder folder allowed_max allowed_list)
  file(GLOB_RECURSE _files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" _used "${_line}")
      _uses_above(${folder} ${_used} ${allowed_max} "${allowed_list}" _bad)
      if(_bad)
        file(RELATIVE_PATH _rel ${ROOT} ${_file})
        list(APPEND _faults "${_rel} includes ${_used}/, which ${folder} may not use")
      endif()
    endforeach()
  endforeach()
  file(GLOB_RECURSE _lists ${ROOT}/${folder}/CMakeLists.txt)
  foreach(_list IN LISTS _lists)
    file(READ ${_list} _text)
    string(REGEX MATCHALL "n480_[a-z]+" _libs "${_text}")
    foreach(_lib IN LISTS _libs)
      string(REPLACE "n480_" "" _used ${_lib})
      _uses_above(${folder} ${_used} ${allowed_max} "${allowed_list}" _bad)
      if(_bad)
        file(RELATIVE_PATH _rel ${ROOT} ${_list})
        list(APPEND _faults "${_rel} links n480_${_used}, which ${folder} may not use")
      endif()
    endforeach()
  endforeach()
  set(_faults "${_faults}" PARENT_SCOPE)
endfunction()

foreach(_folder IN LISTS N480_LAYERS)
  if(EXISTS ${ROOT}/${_folder})
    _layer_of(${_folder} _i)
    _check_folder(${_folder} ${_i} "")
  endif()
endforeach()
_check_folder(tools -1 "${N480_TOOLS_MAY_USE}")

foreach(_folder IN LISTS N480_LAYERS)
  if(_folder IN_LIST N480_HOST_FOLDERS OR NOT EXISTS ${ROOT}/${_folder})
    continue()
  endif()
  file(GLOB_RECURSE _files ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(${N480_HOST_HEADERS})>")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" _header "${_line}")
      file(RELATIVE_PATH _rel ${ROOT} ${_file})
      list(APPEND _faults "${_rel} includes the host header <${_header}>, which only platform/ and host/ may")
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "The library graph is broken:\n  ${_text}")
endif()
message(STATUS "Library graph: every library uses only those below it; only platform/ and host/ include host headers")
