// The page bridge of one web view: the page API at document start in the top frame, and the
// message handler through which that frame's pages reach the backend host.
//
// The handler is registered in a script world of its own and the bridge script that carries the
// invoke key is injected there, into the top frame only, so iframes and other views have no
// handler at all. Pages see window.__WEFT_IPC__.post(text) -> Promise<text> (main world).
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "backend.h"

namespace weft::linux_gtk {

inline constexpr char page_bridge_world[] = "weft-bridge";
inline constexpr char page_bridge_handler[] = "weft";

struct PageBridgeSettings {
  std::string window_label;
  std::string webview_label;
  std::vector<std::string> user_scripts;
};

// Installs the bridge into the view's content manager; it lives as long as that manager.
void install_page_bridge(WebKitWebView* view, detail::BackendHost& host, const PageBridgeSettings& settings);

}  // namespace weft::linux_gtk
