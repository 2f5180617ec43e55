# The plug-in facilities' own page scripts (weft/facilities/js/*.js), embedded as constant texts
# in a generated header. CMake reads them at configure time and configures again whenever one of
# them changes. The scripts' own "@...@" placeholders are filled by the facilities at run time.
file(GLOB WEFT_FACILITY_JS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/weft/facilities/js/*.js)
set(WEFT_FACILITY_JS_ENTRIES "")
foreach(script IN LISTS WEFT_FACILITY_JS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  get_filename_component(script_name ${script} NAME_WE)
  file(READ ${script} script_text)
  string(FIND "${script_text}" ")weft_js\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} contains the literal delimiter )weft_js\"")
  endif()
  string(APPEND WEFT_FACILITY_JS_ENTRIES
         "\ninline constexpr std::string_view ${script_name} = R\"weft_js(${script_text})weft_js\";\n")
endforeach()
# Substituted once: the scripts' texts are not scanned for placeholders again.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/weft_facility_js.h CONTENT [=[
// Generated from weft/facilities/js by cmake/parts/weft_facility_js.cmake; do not edit.
#pragma once

#include <string_view>

namespace weft::facility_js {
@WEFT_FACILITY_JS_ENTRIES@
}  // namespace weft::facility_js
]=] @ONLY)
