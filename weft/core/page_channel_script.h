// The page's side of the command bridge: the script that defines the internal functions the page
// API is built on (invoke, callbacks, event delivery). The invoke key is not in it: the backend's
// transport adds the key to each message outside the page's reach.
#pragma once

#include <string>
#include <string_view>

namespace weft::detail {

// The script's text with the placeholder for the page's labels (embedded at build time from
// weft/js/bridge.js).
std::string_view page_channel_script_template();

// The template filled with the labels of the page's window and web view.
std::string make_page_channel_script(std::string_view window_label, std::string_view webview_label);

}  // namespace weft::detail
