// The running application behind every handle: context, backend, services, managed state,
// facilities, event bus, the window registry, the main-thread queue and the async run time. The
// backend talks to it as its host.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async_runtime.h"
#include "backend.h"
#include "event_bus.h"
#include "main_thread_queue.h"
#include "page_address.h"
#include "resource_table.h"
#include "state_table.h"
#include "weft/app.h"
#include "weft/context.h"
#include "weft/menu.h"

namespace weft::detail {

struct InstalledFacility {
  Facility facility;
  Json settings;  // its section of the facility settings, or null
};

// What the builder collected.
struct AppParts {
  std::vector<Facility> core_facilities;
  std::vector<Facility> facilities;
  StateTable states;
  CommandHandler handler;
  SetupStep setup;
  std::string invoke_key;
};

// How the process ends once the loop has ended.
struct StopRequest {
  int exit_code = 0;
  bool restart = false;
};

inline constexpr std::string_view loop_ended_message = "the event loop has ended";
// Told to every listener, pages included, when the loop is first asked to end: {"code": N}.
inline constexpr std::string_view exit_requested_event = "weft://exit-requested";

class AppCore final : public BackendHost, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(GeneratedContext context, Platform platform, AppParts parts);
  ~AppCore() override;

  // Creates the event loop and initialises the facilities, the shell's own first. Main thread.
  Status build();
  // Runs the loop until it ends. Main thread.
  void run();
  // The owner's end, on the main thread: the queue is closed (waiting callers get an error),
  // watchers and other state are dropped, the run time is drained within a bound, and
  // everything that could hold a handle is released. False when a background task did not end
  // within the bound; it is then left running.
  bool tear_down();
  // What run_event_loop does once the loop has ended.
  StopRequest stop_request() const;
  // Ends the loop; callable from any thread. A worker of the run time that asks does not go on:
  // it waits for the process to end.
  void request_stop(StopRequest request);
  // Starts the program again with the recorded arguments; an error when it cannot be started.
  Status start_again() const;

  AppHandle handle() { return AppHandle(shared_from_this()); }
  EventBus& events() { return events_; }
  // Main thread only.
  Backend& backend() { return *backend_; }
  const StateTable& states() const { return states_; }
  void manage_state(const std::type_info& type, std::shared_ptr<void> value);
  const PlatformServices& services() const { return *services_; }
  const CommandHandler& handler() const { return handler_; }
  const InstalledFacility* find_facility(std::string_view name) const;
  const std::vector<InstalledFacility>& facilities() const { return facilities_; }
  const std::vector<std::string>& args() const { return args_; }
  ResourceTable& resources() { return resources_; }
  // Lets the last references go on the main thread (at once when already there).
  void release_on_main(std::vector<std::shared_ptr<Resource>> resources);

  // BackendHost
  void on_loop_ready() override;
  void run_main_thread_tasks() override;
  void on_page_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                       std::function<void(PageReply reply)> reply) override;
  void on_page_bytes_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                             std::vector<std::uint8_t> bytes, std::function<void(PageReply reply)> reply) override;
  void on_menu_item(std::string_view id) override;
  void on_quit_requested() override;
  void on_page_address(std::string_view webview_label, std::string_view url) override;
  void on_page_unloaded(std::string_view webview_label) override;
  void on_window_closed(std::string_view window_label) override;
  void on_window_event(std::string_view window_label, const WindowEvent& event) override;
  void on_tray_event(std::string_view tray_id, const TrayEvent& event) override;
  const GeneratedContext& context() const override { return context_; }
  const std::string& invoke_key() const override { return invoke_key_; }

  // Events: the name is checked, in-process listeners run on this thread, pages are reached on
  // the main thread.
  Status emit(std::string_view event, const Json& payload, const EventTarget& target);

  bool is_main_thread() const { return main_queue_.is_main_thread(); }
  // Runs the task on the main thread: at once when called there, else queued. An error when
  // the loop has ended.
  Status post_to_main(std::function<void()> task);
  // Runs `task` on the main thread and waits for its result. The waiting side holds only the
  // future: a task that the loop drops unrun breaks it, and the caller gets an error.
  template <class T>
  Result<T> call_on_main(std::function<Result<T>(Backend&)> task);
  void spawn(std::function<void()> task);

  // The window registry; each window holds one web view of its own label.
  std::optional<WebviewHandle> webview(std::string_view label);
  std::optional<WindowHandle> window(std::string_view label);
  std::vector<WebviewHandle> webviews_of(std::string_view window_label);
  std::string window_of(std::string_view webview_label);
  std::vector<std::string> window_labels();
  // The address the web view shows, as its backend last reported it; nothing before the first
  // report and after its window closed. Main thread.
  const PageAddress* page_address(std::string_view webview_label) const;
  // Tray clicks go to the tray facility; main thread.
  void on_tray_events(std::function<void(std::string_view tray_id, const TrayEvent&)> handler);
  // Main thread.
  Status create_window(const WindowSettings& settings);
  Status set_window_menu(std::string_view window_label, const Menu& menu);

  Status set_app_menu(const Menu& menu);
  void on_menu_event(std::function<void(const AppHandle&, const std::string&)> handler);

  void show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered);
  Result<bool> ask(const MessageDialog& dialog);

 private:
  Status install(const Facility& facility, Json settings);
  WindowContent window_content(const WindowSettings& settings) const;
  void stop_loop();
  // Hands an event to the pages: at once on the main thread, else in the batch of events that
  // waits at the end of the main thread's queue, or in a new one.
  void send_to_pages(OutgoingEvent event);
  void deliver_to_pages(const std::vector<OutgoingEvent>& events);

  GeneratedContext context_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<const PlatformServices> services_;
  StateTable states_;
  bool building_ = false;
  std::vector<Facility> pending_core_facilities_;
  std::vector<Facility> pending_facilities_;
  std::vector<InstalledFacility> facilities_;
  CommandHandler handler_;
  SetupStep setup_;
  std::string invoke_key_;
  std::vector<std::string> args_;
  Result<std::filesystem::path> program_ = make_error("not read yet");
  EventBus events_;
  MainThreadQueue main_queue_;
  // The events gathered for the task last posted to the main thread (number `outbox_task_`),
  // until that task takes them.
  std::mutex outbox_mutex_;
  std::shared_ptr<std::vector<OutgoingEvent>> outbox_;
  std::uint64_t outbox_task_ = 0;
  ResourceTable resources_;

  mutable std::mutex stop_mutex_;
  std::optional<StopRequest> stop_request_;
  bool loop_running_ = false;  // main thread only

  std::mutex runtime_mutex_;
  std::unique_ptr<AsyncRuntime> runtime_;

  struct WindowRecord {
    std::vector<std::string> webviews;
    bool own_menu = false;
  };
  std::mutex windows_mutex_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  std::optional<Menu> app_menu_;  // main thread only
  // By web-view label; main thread only. Apart from the window registry, since a backend may
  // report the first address while it is still creating the window.
  std::map<std::string, PageAddress, std::less<>> page_addresses_;
  // Answers of the dialogs on screen, by id; main thread only.
  std::map<std::uint64_t, std::function<void(bool)>> pending_dialogs_;
  std::uint64_t next_dialog_id_ = 1;

  std::function<void(std::string_view, const TrayEvent&)> tray_handler_;  // main thread only

  std::mutex menu_handlers_mutex_;
  std::vector<std::function<void(const AppHandle&, const std::string&)>> menu_handlers_;
};

template <class T>
Result<T> AppCore::call_on_main(std::function<Result<T>(Backend&)> task) {
  if (is_main_thread()) return task(*backend_);
  auto promise = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answer = promise->get_future();
  // The promise lives only in the task: when the queue drops the task, the future breaks.
  const bool queued = main_queue_
                          .post([promise = std::move(promise), task = std::move(task), this]() mutable {
                            promise->set_value(task(*backend_));
                          })
                          .has_value();
  if (!queued) return make_error(std::string(loop_ended_message));
  backend_->wake_main_loop();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return make_error(std::string(loop_ended_message));
  }
}

}  // namespace weft::detail
