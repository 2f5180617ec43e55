// What a platform backend offers the portable core. One implementation per platform folder
// (weft/linux: GTK + WebKitGTK; weft/testing: headless). Everything here is called on the main
// thread unless it says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/config.h"
#include "weft/result.h"

namespace weft {
struct GeneratedContext;
struct Menu;
struct MessageDialog;
}  // namespace weft

namespace weft::detail {

// Where a page message came from, as the backend saw it.
struct PageOrigin {
  std::string window_label;
  std::string webview_label;
  std::string url;     // the top page's current address
  bool local = false;  // the shell's own content (weft://localhost/)
};

// What the core hands the backend for a new window.
struct WindowContent {
  std::string url;                        // weft://localhost/index.html or an external address
  // Installed into the top frame of every page, in the main world, at document start, in order:
  // the bridge, the page API, the facilities' scripts. Before them the backend provides its
  // transport, `window.__WEFT_IPC__.post(message_text)`, which returns a Promise of the reply
  // text (see BackendHost::on_page_message) and puts the invoke key into the message's "key"
  // where the page cannot read it.
  std::vector<std::string> user_scripts;
  std::string content_security_policy;    // for the shell's own content; may be empty
  Icon icon;                              // RGBA rows from the top; none when empty
};

class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // A message from a page's bridge (the text the page handed to `__WEFT_IPC__.post`). The core
  // calls `reply` exactly once, on the main thread, with the answer's JSON text:
  // {"ok": true, "value": <json>} or {"ok": false, "error": <json>}.
  virtual void on_page_message(const PageOrigin& origin, std::string_view body,
                               std::function<void(std::string reply_json)> reply) = 0;
  // A click on (or the shortcut of) a text item of any menu; predefined items act by themselves.
  virtual void on_menu_item(std::string_view id) = 0;
  // The page in this web view is gone (it navigated, reloaded or closed): its listeners go with it.
  virtual void on_page_unloaded(std::string_view webview_label) { (void)webview_label; }
  // The context the application was built from (assets, policy, windows).
  virtual const GeneratedContext& context() const = 0;
  // The per-process key that only the top frame's bridge script may carry.
  virtual const std::string& invoke_key() const = 0;
};


class Backend {
 public:
  virtual ~Backend() = default;

  virtual Status create_event_loop(BackendHost& host) = 0;
  // Runs the loop; on_ready is called once when it is ready. Returns when the loop ends.
  virtual void run(std::function<void()> on_ready) = 0;
  // Ends the loop; tasks queued afterwards are dropped without running.
  virtual void quit() = 0;
  // Thread-safe.
  virtual void post_to_main_thread(std::function<void()> task) = 0;
  virtual bool is_main_thread() const = 0;

  // A window with one web view of the same label.
  virtual Status create_window(const WindowSettings& settings, const WindowContent& content) = 0;
  virtual Status eval(std::string_view webview_label, std::string script) = 0;
  virtual std::optional<std::string> webview_url(std::string_view webview_label) const = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status unminimize_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;

  virtual Status set_window_menu(std::string_view window_label, const Menu& menu) = 0;
  // Blocks until answered; true for the first button.
  virtual bool show_message_dialog(const MessageDialog& dialog) = 0;
  virtual Status open_with_default_handler(std::string_view address) = 0;
};

// The platform's backend, chosen at link time (weft_linux or weft_testing).
std::unique_ptr<Backend> create_platform_backend();

}  // namespace weft::detail
