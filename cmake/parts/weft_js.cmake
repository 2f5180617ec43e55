# The shell's page scripts (weft/js/*.js) compiled into the core library as constant texts: the
# bridge, and the page-API table in its fixed order (the core API first, then one per facility).
set(WEFT_JS_DIR ${CMAKE_SOURCE_DIR}/weft/js)
set(WEFT_JS_OUTPUT ${CMAKE_BINARY_DIR}/generated/weft_page_scripts.cpp)
# name in the table, file
set(WEFT_PAGE_API_SCRIPTS
  core core.js
  deep-link deep-link.js
  dialog dialog.js
  fs fs.js
  notification notification.js
  opener opener.js
  os os.js
  process process.js
  shell shell.js
  updater updater.js)

weft_script_literal(${WEFT_JS_DIR}/bridge.js WEFT_BRIDGE_LITERAL)
set(WEFT_TABLE_ENTRIES "")
list(LENGTH WEFT_PAGE_API_SCRIPTS WEFT_JS_COUNT)
math(EXPR WEFT_JS_LAST "${WEFT_JS_COUNT} - 1")
math(EXPR WEFT_JS_COUNT_HALF "${WEFT_JS_COUNT} / 2")
foreach(index RANGE 0 ${WEFT_JS_LAST} 2)
  math(EXPR file_index "${index} + 1")
  list(GET WEFT_PAGE_API_SCRIPTS ${index} name)
  list(GET WEFT_PAGE_API_SCRIPTS ${file_index} file)
  weft_script_literal(${WEFT_JS_DIR}/${file} literal)
  string(APPEND WEFT_TABLE_ENTRIES "    {\"${name}\", ${literal}},\n")
endforeach()

file(CONFIGURE OUTPUT ${WEFT_JS_OUTPUT} CONTENT [=[
// Generated from weft/js by cmake/parts/weft_js.cmake; do not edit.
#include <array>

#include "page_channel_script.h"
#include "weft/context.h"

namespace weft {
namespace {
constexpr std::array<PageScript, @WEFT_JS_COUNT_HALF@> page_api_scripts{{
@WEFT_TABLE_ENTRIES@}};
}  // namespace

std::span<const PageScript> builtin_page_api_scripts() { return page_api_scripts; }

namespace detail {
std::string_view page_channel_script_template() { return @WEFT_BRIDGE_LITERAL@; }
}  // namespace detail
}  // namespace weft
]=] @ONLY)
target_sources(weft_core PRIVATE ${WEFT_JS_OUTPUT})
