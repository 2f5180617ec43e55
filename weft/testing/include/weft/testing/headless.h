// The headless backend: runs the whole application without a display. It records what the
// application asks of the platform (windows, scripts, page events, menus, dialogs, opened
// addresses, window requests), answers dialogs as the test says, and lets a test act as a page
// or as the user. The thread that builds the application is the main thread; queued
// main-thread work runs when the test runs the loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "headless_display.h"
#include "weft/app.h"
#include "weft/dialog.h"
#include "weft/json.h"
#include "weft/menu.h"
#include "weft/platform.h"

namespace weft::testing {

struct CreatedWindow {
  WindowSettings settings;
  detail::WindowContent content;
};

// An event as a page listener received it.
struct PageEvent {
  std::string webview_label;
  std::string event;
  ListenerId listener_id;
  std::uint64_t handler;
  Json payload;
  // Which of the event scripts evaluated in the run brought it, counting from 0: the events of
  // one batch share it.
  std::size_t script;
};

struct MenuSet {
  std::string window_label;
  Menu menu;
};

struct WindowRequest {
  enum class Kind { show, unminimize, focus };
  Kind kind;
  std::string window_label;
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

enum class DialogAnswer { first_button, second_button, closed };

class HeadlessBackend final : public detail::Backend {
 public:
  // detail::Backend
  Status create_event_loop(detail::BackendHost& host) override;
  void run() override;
  void quit() override;
  void wake_main_loop() override;
  Status create_window(const WindowSettings& settings, const detail::WindowContent& content) override;
  Status eval(std::string_view webview_label, const std::string& script) override;
  std::optional<std::string> webview_url(std::string_view webview_label) const override;
  Status show_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status set_window_menu(std::string_view window_label, const Menu& menu) override;
  void show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered) override;
  Status open_with_default_handler(std::string_view address) override;
  // The page's window, web-view, menu and tray facilities (headless_display.cpp).
  Result<detail::WindowFacts> window_facts(std::string_view label) const override;
  std::vector<detail::MonitorFacts> monitors() const override;
  Result<detail::PhysicalPoint> cursor_position() const override;
  Status toggle_maximize(std::string_view label) override;
  Result<detail::PhysicalRect> webview_bounds(std::string_view label) const override;
  Status toggle_devtools(std::string_view label) override;
  Status popup_menu(std::string_view window_label, const std::vector<MenuItem>& items,
                    std::optional<detail::PhysicalPoint> at) override;
  Status set_tray_icon(const detail::TrayIconState& state) override;
  void remove_tray_icon(std::string_view id) override;

  // File dialogs (headless_file_dialogs.cpp): each is answered as it is shown, with the next of
  // the answers given, or cancelled when none is left.
  void show_file_dialog(const FileDialog& dialog,
                        std::function<void(std::vector<std::filesystem::path>)> answered) override;
  const std::vector<FileDialog>& file_dialogs() const { return file_dialogs_; }
  void answer_file_dialogs(std::vector<std::vector<std::filesystem::path>> answers);
  // The display the facilities read and a test changes.
  HeadlessDisplay& display() { return display_; }

  // What the application did; read on the test's thread.
  const std::vector<CreatedWindow>& windows() const { return windows_; }
  std::vector<std::string> evaluated_scripts(std::string_view webview_label) const;
  const std::vector<PageEvent>& page_events() const { return page_events_; }
  const std::vector<MenuSet>& menus() const { return menus_; }
  const std::vector<MessageDialog>& dialogs() const { return dialogs_; }
  const std::vector<std::string>& opened_addresses() const { return opened_; }
  const std::vector<WindowRequest>& window_requests() const { return window_requests_; }
  bool quit_called() const;
  // How often the core asked to wake the loop for work posted from other threads; any thread.
  std::size_t wake_requests() const;

  // The answers of the next dialogs, in order, given as each is shown; with none left a dialog
  // is closed at once, unless dialogs are held.
  void answer_dialogs(std::vector<DialogAnswer> answers);
  // Dialogs stay on screen until answer_dialog answers them, in any order.
  void hold_dialogs() { hold_dialogs_ = true; }
  // Answers the dialog shown as number `index` (0 for the first of the run); false when that
  // dialog is not on screen.
  bool answer_dialog(std::size_t index, DialogAnswer answer);
  std::size_t open_dialog_count() const { return open_dialogs_.size(); }
  // Opening an address fails with this text from now on (empty: it succeeds again).
  void fail_opening(std::string error) { open_error_ = std::move(error); }
  // Creating a window fails with this text from now on.
  void fail_creating_windows(std::string error) { create_error_ = std::move(error); }

  // The loop is ready: the declared windows are created and the setup step runs.
  void start();
  // Runs queued main-thread work until none is left.
  void run_until_idle();
  // Runs queued work until `done` holds or the time is up; false when it is up.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

  // A page call as the web view's bridge would send it from the page at `page_url`, answered as
  // the page would see it: the value, or the error text. A call that resolves to bytes is an
  // error here. When the web view shows another address, the page first moves to this one, as
  // within its document: its listeners stay.
  Result<Json> invoke(std::string_view webview_label, std::string_view page_url, std::string_view command,
                      const Json& args = Json::object());
  // The same for a call that resolves to bytes (Invocation::resolve_bytes); a JSON value is an
  // error here.
  Result<std::vector<std::uint8_t>> invoke_for_bytes(std::string_view webview_label, std::string_view page_url,
                                                     std::string_view command, const Json& args = Json::object());
  // The same for a call whose bytes travel beside its arguments, as a page sends large bytes;
  // null arguments make the bytes the call's whole body.
  Result<Json> invoke_with_bytes(std::string_view webview_label, std::string_view page_url, std::string_view command,
                                 const Json& args, std::vector<std::uint8_t> bytes);
  // A raw message from the document at the origin's address, whatever the web view shows, sent
  // with the invoke key as the bridge's world sends it; the reply as the bridge hands it to the
  // page.
  detail::PageReply post_message(const detail::PageOrigin& origin, std::string_view body);
  // A raw message sent with `key` in place of the invoke key, as a script without it would send
  // one; with bytes beside it when given.
  detail::PageReply post_message_with_key(const detail::PageOrigin& origin, std::string_view key,
                                          std::string_view body,
                                          std::optional<std::vector<std::uint8_t>> bytes = std::nullopt);
  // The web view loads another page: its address moves to `url`, and the page before goes with
  // its listeners as the load commits.
  void navigate(std::string_view webview_label, std::string_view url);
  // The page in the web view navigated away or closed.
  void unload_page(std::string_view webview_label);
  // The user closed the window.
  void close_window(std::string_view label);
  // The user chose a menu item, or Quit.
  void click_menu_item(std::string_view id);
  void click_quit();

  detail::BackendHost& host() { return *host_; }

 private:
  detail::PageReply send_call(std::string_view webview_label, std::string_view page_url, std::string_view command,
                              const Json& args, std::optional<std::vector<std::uint8_t>> bytes = std::nullopt);
  detail::PageReply wait_for_reply(const std::function<void(std::function<void(detail::PageReply)>)>& send);
  // The web view's address moves; a label without a web view has none.
  void show_address(std::string_view webview_label, std::string_view url);
  void record(std::string_view webview_label, std::string script);
  bool take_wake();

  detail::BackendHost* host_ = nullptr;

  mutable std::mutex wake_mutex_;
  std::condition_variable woken_;
  bool wake_pending_ = false;
  std::size_t wake_requests_ = 0;
  bool quit_ = false;

  std::vector<CreatedWindow> windows_;
  std::map<std::string, std::string, std::less<>> urls_;
  std::map<std::string, std::vector<std::string>, std::less<>> scripts_;
  std::vector<PageEvent> page_events_;
  std::size_t page_event_scripts_ = 0;
  std::vector<MenuSet> menus_;
  std::vector<MessageDialog> dialogs_;
  std::deque<DialogAnswer> dialog_answers_;
  bool hold_dialogs_ = false;
  std::map<std::size_t, std::function<void(bool)>> open_dialogs_;
  std::vector<std::string> opened_;
  std::string open_error_;
  std::string create_error_;
  std::vector<WindowRequest> window_requests_;
  HeadlessDisplay display_;
  std::vector<FileDialog> file_dialogs_;
  std::deque<std::vector<std::filesystem::path>> file_dialog_answers_;
};

// A platform of the headless backend and the given services.
Platform headless_platform(std::shared_ptr<const PlatformServices> services);

// The headless backend of an application built in a test.
HeadlessBackend& headless(const App& app);
HeadlessBackend& headless_of(const AppHandle& app);

}  // namespace weft::testing
