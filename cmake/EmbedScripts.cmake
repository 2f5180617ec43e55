# Page scripts compiled in as constant texts. CMake reads them when it configures and configures
# again whenever one of them changes.

# weft_script_literal(<file> <variable>): the file's text as a C++ raw string literal; the
# delimiter cannot occur in a script (checked).
function(weft_script_literal file out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(FIND "${text}" ")weft_js\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the literal delimiter )weft_js\"")
  endif()
  set(${out} "R\"weft_js(${text})weft_js\"" PARENT_SCOPE)
endfunction()

# weft_embed_scripts(<folder> <header> <namespace>): a generated header with one
# `inline constexpr std::string_view <file name>` per script of the folder (relative to the
# source tree). The texts are substituted once: placeholders in them are left for run time.
function(weft_embed_scripts folder header namespace)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.js)
  set(entries "")
  foreach(script IN LISTS scripts)
    get_filename_component(script_name ${script} NAME_WE)
    weft_script_literal(${script} literal)
    string(APPEND entries "\ninline constexpr std::string_view ${script_name} = ${literal};\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/${header} CONTENT [=[
// Generated from @folder@ by cmake/EmbedScripts.cmake; do not edit.
#pragma once

#include <string_view>

namespace @namespace@ {
@entries@
}  // namespace @namespace@
]=] @ONLY)
endfunction()
