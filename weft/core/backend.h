// What a display backend offers the portable core: the loop, windows with their web views,
// menus, dialogs and the system's opener. One implementation per platform folder (weft/linux:
// GTK + WebKitGTK; weft/testing: headless). The core decides (labels, addresses, policy, which
// thread); the backend does the platform's work and reports back through BackendHost. Everything
// here is called on the main thread, except wake_main_loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tray_icon.h"
#include "weft/config.h"
#include "weft/result.h"
#include "window_facts.h"

namespace weft {
struct GeneratedContext;
struct Menu;
struct MessageDialog;
struct FileDialog;
}  // namespace weft

namespace weft::detail {

// Where a page message came from, as the backend saw it.
struct PageOrigin {
  std::string window_label;
  std::string webview_label;
  std::string url;  // the address of the document that sent it, as that document saw it
};

// A page call's answer as the backend hands it to the page: the reply's JSON text,
// {"ok": true, "value": <json>} or {"ok": false, "error": <json>}, or the bytes the call resolved
// to, which the page receives as a Uint8Array.
using PageReply = std::variant<std::string, std::vector<std::uint8_t>>;

// The most bytes a page may send beside one message; a backend stops reading past it.
inline constexpr std::size_t max_page_bytes = std::size_t{512} << 20;

// What the core hands the backend for a new window.
struct WindowContent {
  std::string url;  // loaded exactly as given
  // Installed into the top frame of every page, in the main world, at document start, in order:
  // the page-side command channel, the page API, the facilities' scripts. Before them the backend
  // provides its transport, `window.__WEFT_IPC__.post(message_text[, bytes])`, which returns a
  // Promise of the reply text or of a Uint8Array (see PageReply) and sends the invoke key with the
  // message where the page cannot read it. Bytes given beside the text (a Uint8Array) reach
  // on_page_bytes_message as they are.
  std::vector<std::string> user_scripts;
  std::string content_security_policy;  // for the shell's own content; may be empty
  Icon icon;                            // RGBA rows from the top; none when empty
};

class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // The loop runs: called once, on the main thread, from inside Backend::run.
  virtual void on_loop_ready() = 0;
  // Called on the main thread after wake_main_loop.
  virtual void run_main_thread_tasks() = 0;
  // A message from a page's bridge (the text the page handed to `__WEFT_IPC__.post`) and the
  // invoke key the transport sent with it, which the core checks. The core calls `reply` exactly
  // once, on the main thread.
  virtual void on_page_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                               std::function<void(PageReply reply)> reply) = 0;
  // The same with a bytes body beside the message text (`__WEFT_IPC__.post(text, bytes)`): the
  // bytes travel as their own part of the message, never inside its JSON.
  virtual void on_page_bytes_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                                     std::vector<std::uint8_t> bytes, std::function<void(PageReply reply)> reply) = 0;
  // A click on (or the shortcut of) a text item of any menu; predefined items act by themselves,
  // except Quit, which asks the core to stop.
  virtual void on_menu_item(std::string_view id) = 0;
  virtual void on_quit_requested() = 0;
  // The address this web view shows changed: a load started, was redirected or committed or
  // failed, or the page moved within its document. A page message is decided against the last
  // address reported, and only while it is the address of the document that sent it.
  virtual void on_page_address(std::string_view webview_label, std::string_view url) = 0;
  // The page in this web view is gone (it navigated, reloaded or closed): its listeners go with it.
  virtual void on_page_unloaded(std::string_view webview_label) = 0;
  // The window is gone; its label is free again.
  virtual void on_window_closed(std::string_view window_label) = 0;
  // A window's size, place, focus, scale or theme changed, or the user asked to close it. A host
  // that does not care leaves them.
  virtual void on_window_event(std::string_view /*window_label*/, const WindowEvent& /*event*/) {}
  // A click on a tray icon.
  virtual void on_tray_event(std::string_view /*tray_id*/, const TrayEvent& /*event*/) {}
  // The context the application was built from (assets, policy, windows).
  virtual const GeneratedContext& context() const = 0;
  // The per-process key that only the top frame's bridge script may carry.
  virtual const std::string& invoke_key() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual Status create_event_loop(BackendHost& host) = 0;
  // Runs the loop, calling the host's on_loop_ready once it runs; returns when quit() ends it.
  virtual void run() = 0;
  virtual void quit() = 0;
  // Thread-safe: the loop calls the host's run_main_thread_tasks soon.
  virtual void wake_main_loop() = 0;

  // A window with one web view of the same label.
  virtual Status create_window(const WindowSettings& settings, const WindowContent& content) = 0;
  virtual Status eval(std::string_view webview_label, const std::string& script) = 0;
  virtual std::optional<std::string> webview_url(std::string_view webview_label) const = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status unminimize_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;

  virtual Status set_window_menu(std::string_view window_label, const Menu& menu) = 0;
  // Shows the dialog without waiting for it; `answered` runs on the main thread once the user
  // has answered (true for the first button) or closed it (false).
  virtual void show_message_dialog(const MessageDialog& dialog, std::function<void(bool accepted)> answered) = 0;
  virtual Status open_with_default_handler(std::string_view address) = 0;

  // ---- The page's window, web-view, menu and tray facilities ----
  virtual Result<WindowFacts> window_facts(std::string_view label) const = 0;
  virtual std::vector<MonitorFacts> monitors() const = 0;
  virtual Result<PhysicalPoint> cursor_position() const = 0;
  virtual Status toggle_maximize(std::string_view label) = 0;
  // The web view's place inside its window, and its size.
  virtual Result<PhysicalRect> webview_bounds(std::string_view label) const = 0;
  // Opens the web inspector, or closes it when open; an error when the window's settings turn
  // the developer tools off.
  virtual Status toggle_devtools(std::string_view label) = 0;
  // A context menu over the window at a point of its content area (physical pixels), or at the
  // pointer; its items report as menu items.
  virtual Status popup_menu(std::string_view window_label, const std::vector<MenuItem>& items,
                            std::optional<PhysicalPoint> at) = 0;
  // Shows the tray icon of this id, or updates the one shown.
  virtual Status set_tray_icon(const TrayIconState& state) = 0;
  virtual void remove_tray_icon(std::string_view id) = 0;

  // ---- File dialogs ----
  // Shows the chooser without waiting for it; `answered` runs on the main thread with the chosen
  // paths, none when it was cancelled or closed.
  virtual void show_file_dialog(const FileDialog& dialog,
                                std::function<void(std::vector<std::filesystem::path> chosen)> answered) = 0;
};

}  // namespace weft::detail
