// The application shell's public face: the builder, the running application's handle, facilities,
// page calls and window handles. The app reaches the platform only through these headers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "weft/json.h"
#include "weft/result.h"

namespace weft {

struct GeneratedContext;
struct Menu;
struct MessageDialog;

namespace detail {
class AppCore;
class Backend;
}  // namespace detail

class AppHandle;
class WindowHandle;

class WebviewHandle {
 public:
  const std::string& label() const { return label_; }
  // Hands a script to the page; nothing waits for it to run.
  Status eval(std::string_view script) const;
  // The window that holds this web view.
  WindowHandle window() const;
  std::string url() const;

 private:
  friend class detail::AppCore;
  WebviewHandle(std::shared_ptr<detail::AppCore> core, std::string label, std::string window_label)
      : core_(std::move(core)), label_(std::move(label)), window_label_(std::move(window_label)) {}
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
  std::string window_label_;
};

class WindowHandle {
 public:
  const std::string& label() const { return label_; }
  std::vector<WebviewHandle> webviews() const;
  // Requests for the main thread; callable from any thread, the effect is not awaited.
  Status show() const;
  Status unminimize() const;
  Status set_focus() const;

 private:
  friend class detail::AppCore;
  WindowHandle(std::shared_ptr<detail::AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
};

// An event as an in-process listener receives it: the payload is JSON text.
struct Event {
  std::uint32_t id;
  std::string name;
  std::string payload;
};
using EventListener = std::function<void(const Event&)>;
using ListenerId = std::uint32_t;

// One page call: the command, its arguments and a one-time responder.
class Invocation {
 public:
  using Responder = std::function<void(Result<Json>)>;
  Invocation(std::string command, Json args, bool bytes_payload, AppHandle app, WebviewHandle webview,
             Responder responder);

  const std::string& command() const { return command_; }
  const Json& args() const { return args_; }
  const AppHandle& app() const;
  const WebviewHandle& webview() const { return webview_; }

  // Argument decoding with the bridge's error texts.
  Result<std::string> text_argument(std::string_view key) const;
  Result<std::optional<std::string>> optional_text_argument(std::string_view key) const;

  // Answers the page once; later answers are ignored.
  void resolve(Json value);
  void reject(std::string text);
  bool answered() const { return !responder_; }

 private:
  std::string command_;
  Json args_;
  bool bytes_payload_;
  std::shared_ptr<AppHandle> app_;
  WebviewHandle webview_;
  Responder responder_;
};

// The application's own command handler: true when it handled (and answered) the call.
using CommandHandler = std::function<bool(Invocation&)>;
using FacilityCommand = std::function<void(Invocation&)>;

struct Facility {
  std::string name;
  // Added to every page after the core page API.
  std::string page_script;
  // Run while the application is built, in registration order, with the facility's settings
  // section or null.
  std::function<Status(const AppHandle&, const Json& settings)> setup;
  // Page commands by name, reached as "plugin:<name>|<command>".
  std::vector<std::pair<std::string, FacilityCommand>> commands;
};

class AppHandle {
 public:
  // Managed state by type; a missing type is a fatal internal failure.
  template <class T>
  T& state() const {
    return *static_cast<T*>(state_by_type(typeid(T)));
  }
  template <class T>
  T* try_state() const {
    return static_cast<T*>(find_state(typeid(T)));
  }

  // Validates the name, calls in-process listeners on this thread and delivers to every page
  // listener of every web view on the main thread.
  Status emit_to_all(std::string_view event, const Json& payload) const;
  ListenerId listen(std::string_view event, EventListener listener) const;
  void unlisten(ListenerId id) const;

  std::optional<WebviewHandle> get_webview(std::string_view label) const;
  std::optional<WindowHandle> get_window(std::string_view label) const;

  Status set_app_menu(const Menu& menu) const;
  void on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const;

  // Shows a blocking message dialog on the main thread; callable from any thread. True when the
  // first (accepting) button was chosen.
  bool show_message_dialog(const MessageDialog& dialog) const;
  // Hands an address to the system's default handler.
  Status open_with_default_handler(std::string_view address) const;

  void run_on_main_thread(std::function<void()> task) const;
  // Runs a detached task on the shared async run time.
  void spawn(std::function<void()> task) const;

  // The shell's clean-up, then the program is started again with the same arguments.
  [[noreturn]] void restart() const;
  void exit(int code) const;

  // The process's command-line arguments as recorded at start.
  const std::vector<std::string>& args() const;
  const GeneratedContext& context() const;

 private:
  friend class detail::AppCore;
  friend class Invocation;
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  void* state_by_type(const std::type_info& type) const;
  void* find_state(const std::type_info& type) const;
  std::shared_ptr<detail::AppCore> core_;
};

class App {
 public:
  AppHandle handle() const;

 private:
  friend class Builder;
  friend void run_event_loop(App app);
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  // A facility whose name is already present replaces the earlier one.
  Builder& add_plugin(Facility facility);
  // One value per type; managing a type twice is a fatal failure.
  template <class T>
  Builder& manage_state(std::shared_ptr<T> value) {
    manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(std::function<Status(const AppHandle&)> step);

  // Builds with the platform's backend (chosen at link time) or with the given one.
  Result<App> build(GeneratedContext context);
  Result<App> build(GeneratedContext context, std::unique_ptr<detail::Backend> backend);

 private:
  void manage_erased(std::type_index type, std::shared_ptr<void> value);
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Hands the application to the event loop; the process ends when the loop ends.
[[noreturn]] void run_event_loop(App app);

}  // namespace weft
