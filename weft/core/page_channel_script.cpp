/*
 * Fills the bridge script template with the page's window and web-view labels as one JSON object.
 */
#include "page_channel_script.h"

#include "weft/json.h"
#include "weft/result.h"

namespace weft::detail {
namespace {

void fill(std::string& script, std::string_view placeholder, const Json& value) {
  const std::size_t at = script.find(placeholder);
  if (at == std::string::npos) fatal("the page bridge script lacks " + std::string(placeholder));
  // The quoted placeholder, first occurrence only, is replaced by compact JSON; invalid UTF-8 in a
  // label is replaced instead of throwing.
  script.replace(at, placeholder.size(), value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

std::string make_page_channel_script(std::string_view window_label, std::string_view webview_label) {
  std::string script(page_channel_script_template());
  fill(script, "\"@WEFT_METADATA@\"",
       Json{{"currentWindow", {{"label", window_label}}}, {"currentWebview", {{"label", webview_label}}}});
  return script;
}

}  // namespace weft::detail
