# Headers of identifiers generated from the resource sources, so that the
# code and the resource database share one definition of every keyword code,
# operator code, text ID, setup variable ID, display message ID, table ID and
# gas and unit code the code names.
#
# n480_resource_ids(SOURCE file HEADER name NAMESPACE ns [DERIVE])
# writes ${N480_GENERATED_DIR}/ids/<name> with one constant per member line
# of the source that carries a name: a trailing "# id: kName" comment names
# a member (or a choice of an enumeration, on its own line); with DERIVE, a member whose text is a plain upper-case word is
# named after it (CURR_TIME gives kCurrTime) unless a comment names it.
# The header is written again whenever its source changes.

set(N480_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(n480_resource_ids)
  cmake_parse_arguments(ARG "DERIVE" "SOURCE;HEADER;NAMESPACE" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SOURCE})
  # Read as text and split at the line ends by hand: as a CMake list, a line
  # that ends in the continuation backslash would swallow the next, and a
  # text with ";" or brackets would split or join wrongly.
  file(READ ${ARG_SOURCE} _text)
  string(ASCII 1 _bs)
  string(ASCII 2 _semi)
  string(ASCII 3 _open)
  string(ASCII 4 _close)
  string(REPLACE "\\" "${_bs}" _text "${_text}")
  string(REPLACE ";" "${_semi}" _text "${_text}")
  string(REPLACE "[" "${_open}" _text "${_text}")
  string(REPLACE "]" "${_close}" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  get_filename_component(_source_name ${ARG_SOURCE} NAME)
  set(_body "")
  set(_names "")
  foreach(_line IN LISTS _lines)
    string(REPLACE "${_bs}" "\\" _line "${_line}")
    string(REPLACE "${_semi}" ";" _line "${_line}")
    string(REPLACE "${_open}" "[" _line "${_line}")
    string(REPLACE "${_close}" "]" _line "${_line}")
    # A member line, or a choice line of an enumeration (ID first) that a
    # "# id: kName" comment names.
    # (One MATCHES a test: a later one would overwrite the captures.)
    if(_line MATCHES "^[ \t]*[A-Za-z_]+[ \t]+(0[xX][0-9A-Fa-f]+|[0-9]+)[ \t]+\"([^\"]*)\"(.*)$")
    elseif(_line MATCHES "^[ \t]+(0[xX][0-9A-Fa-f]+|[0-9]+)[ \t]+\"([^\"]*)\"(.*#[ \t]*id:.*)$")
    else()
      continue()
    endif()
    set(_value ${CMAKE_MATCH_1})
    set(_text "${CMAKE_MATCH_2}")
    set(_rest "${CMAKE_MATCH_3}")
    set(_name "")
    if(_rest MATCHES "#[ \t]*id:[ \t]*(k[A-Za-z0-9]+)")
      set(_name ${CMAKE_MATCH_1})
    elseif(ARG_DERIVE AND _text MATCHES "^[A-Z][A-Z0-9_]*$")
      string(TOLOWER "${_text}" _lower)
      string(REPLACE "_" ";" _parts "${_lower}")
      set(_name "k")
      foreach(_part IN LISTS _parts)
        string(SUBSTRING "${_part}" 0 1 _first)
        string(SUBSTRING "${_part}" 1 -1 _tail)
        string(TOUPPER "${_first}" _first)
        string(APPEND _name "${_first}${_tail}")
      endforeach()
    endif()
    if(_name STREQUAL "")
      continue()
    endif()
    if(_name IN_LIST _names)
      message(FATAL_ERROR "${_source_name}: the name ${_name} is given twice")
    endif()
    list(APPEND _names ${_name})
    string(REPLACE "\\" "\\\\" _comment "${_text}")
    string(APPEND _body "constexpr int ${_name} = ${_value}; // \"${_comment}\"\n")
  endforeach()
  set(_out ${N480_GENERATED_DIR}/ids/${ARG_HEADER})
  set(_content "// Generated from resources/${_source_name} by cmake/ResourceIds.cmake: edit the\n// source, not this file.\n#pragma once\n\nnamespace ${ARG_NAMESPACE} {\n\n${_body}\n} // namespace ${ARG_NAMESPACE}\n")
  # Written only when it changes, so that an unchanged source rebuilds nothing.
  if(EXISTS ${_out})
    file(READ ${_out} _old)
    if(_old STREQUAL _content)
      return()
    endif()
  endif()
  file(WRITE ${_out} "${_content}")
endfunction()

# source, header, namespace, DERIVE or not, one header a line.
foreach(_spec IN ITEMS
    "keyword_tokens KeywordTokens.h ids::kw DERIVE"
    "operator_tokens OperatorTokens.h ids::op"
    "text_strings TextStrings.h ids::text"
    "setup_variables SetupVariables.h ids::var DERIVE"
    "disp_messages DispMessages.h ids::msg"
    "tables Tables.h ids::table"
    "gas_names GasNames.h ids::gas"
    "gas_units GasUnits.h ids::unit")
  separate_arguments(_args UNIX_COMMAND "${_spec}")
  list(POP_FRONT _args _source _header _namespace)
  n480_resource_ids(SOURCE ${PROJECT_SOURCE_DIR}/resources/${_source}.txt
    HEADER ${_header} NAMESPACE ${_namespace} ${_args})
endforeach()
