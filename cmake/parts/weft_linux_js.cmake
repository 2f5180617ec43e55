# The GTK backend's page-bridge scripts, embedded as constant texts. CMake reads them at configure
# time and configures again whenever one of them changes.
file(GLOB WEFT_LINUX_JS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/weft/linux/js/*.js)
set(WEFT_LINUX_JS_HEADER "// Generated from weft/linux/js by cmake/parts/weft_linux_js.cmake.\n#pragma once\n\n#include <string_view>\n\nnamespace weft::linux_js {\n")
foreach(script IN LISTS WEFT_LINUX_JS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  get_filename_component(script_name ${script} NAME_WE)
  file(READ ${script} script_text)
  string(APPEND WEFT_LINUX_JS_HEADER "\ninline constexpr std::string_view ${script_name} = R\"weft_js(${script_text})weft_js\";\n")
endforeach()
string(APPEND WEFT_LINUX_JS_HEADER "\n}  // namespace weft::linux_js\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/weft_linux_js.h CONTENT "${WEFT_LINUX_JS_HEADER}" @ONLY)
