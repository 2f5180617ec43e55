// The running application behind every handle: context, backend, managed state, facilities,
// event bus, windows and the async run time. The backend talks to it as its host.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async_runtime.h"
#include "backend.h"
#include "event_bus.h"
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

class AppCore final : public BackendHost, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(GeneratedContext context, std::unique_ptr<Backend> backend, AppParts parts);
  ~AppCore() override;

  // Creates the event loop and initialises the facilities, the shell's own first.
  Status build();
  // The loop is ready: the declared windows are created, then the setup step runs once.
  void on_loop_ready();
  // The owner's end: the loop is told to quit, background tasks are joined, and everything
  // that could hold a handle (listeners, facilities, state) is released.
  void shutdown();
  // The shell's clean-up before the process ends: nothing new reacts (listeners and menu
  // handlers are released) and the loop is told to end. Background tasks are not joined: the
  // one that asked for the end may be among them.
  void clean_up_before_exit();
  // Cleans up, starts the program again with the recorded arguments and ends this process with
  // exit code 0. A program that cannot be started is a fatal failure.
  [[noreturn]] void restart();

  AppHandle handle() { return AppHandle(shared_from_this()); }
  Backend& backend() { return *backend_; }
  EventBus& events() { return events_; }
  const StateTable& states() const { return states_; }
  const CommandHandler& handler() const { return handler_; }
  const InstalledFacility* find_facility(std::string_view name) const;
  const std::vector<InstalledFacility>& facilities() const { return facilities_; }
  const std::vector<std::string>& args() const { return args_; }

  // BackendHost
  void on_page_message(const PageOrigin& origin, std::string_view body,
                       std::function<void(std::string reply_json)> reply) override;
  void on_menu_item(std::string_view id) override;
  void on_page_unloaded(std::string_view webview_label) override;
  const GeneratedContext& context() const override { return context_; }
  const std::string& invoke_key() const override { return invoke_key_; }

  // Events: the name is checked, in-process listeners run on this thread, pages are reached on
  // the main thread.
  Status emit(std::string_view event, const Json& payload, const EventTarget& target);

  void run_on_main_thread(std::function<void()> task);
  // Runs the task on the main thread and waits for its result; `fallback` when the loop has
  // ended and the task can no longer run.
  template <class T>
  T run_on_main_thread_and_wait(std::function<T()> task, T fallback);
  void spawn(std::function<void()> task);

  // Windows and web views; each window holds one web view of its own label.
  std::optional<WebviewHandle> webview(std::string_view label);
  std::optional<WindowHandle> window(std::string_view label);
  std::vector<WebviewHandle> webviews_of(std::string_view window_label);
  std::string window_of(std::string_view webview_label);
  Status create_window(const WindowSettings& settings);

  Status set_app_menu(const Menu& menu);
  void on_menu_event(std::function<void(const AppHandle&, const std::string&)> handler);

 private:
  Status install(const Facility& facility, Json settings);
  WindowContent window_content(const WindowSettings& settings) const;

  GeneratedContext context_;
  std::unique_ptr<Backend> backend_;
  StateTable states_;
  std::vector<Facility> pending_core_facilities_;
  std::vector<Facility> pending_facilities_;
  std::vector<InstalledFacility> facilities_;
  CommandHandler handler_;
  SetupStep setup_;
  std::string invoke_key_;
  std::vector<std::string> args_;
  std::string program_;
  EventBus events_;

  std::mutex runtime_mutex_;
  std::unique_ptr<AsyncRuntime> runtime_;

  std::mutex windows_mutex_;
  struct WindowRecord {
    std::string label;
    std::vector<std::string> webviews;
  };
  std::vector<WindowRecord> windows_;
  std::optional<Menu> app_menu_;  // main thread only

  std::mutex menu_handlers_mutex_;
  std::vector<std::function<void(const AppHandle&, const std::string&)>> menu_handlers_;
};

template <class T>
T AppCore::run_on_main_thread_and_wait(std::function<T()> task, T fallback) {
  if (backend_->is_main_thread()) return task();
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  backend_->post_to_main_thread([promise, task = std::move(task)] { promise->set_value(task()); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fallback;  // the loop dropped the task unrun
  }
}

}  // namespace weft::detail
