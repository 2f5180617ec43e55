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
// Where the bridge's world takes a large reply text, one piece a message.
inline constexpr char page_bridge_piece_handler[] = "weftPiece";
// Where the bridge's world sends a message with bytes: a request of the shell's own scheme, on a
// host of its own, apart from the shell's content.
inline constexpr char page_bridge_bytes_endpoint[] = "weft://bridge/";

struct PageBridgeSettings {
  std::string window_label;
  std::string webview_label;
  std::vector<std::string> user_scripts;
};

// Installs the bridge into the view's content manager; it lives as long as that manager.
void install_page_bridge(WebKitWebView* view, detail::BackendHost& host, const PageBridgeSettings& settings);

// A request to page_bridge_bytes_endpoint: the message in its headers, checked as a script
// message is, with its body as the bytes beside the message; answered with the reply. False,
// and nothing done, for any other address.
bool serve_page_bridge_request(WebKitURISchemeRequest* request);

}  // namespace weft::linux_gtk
