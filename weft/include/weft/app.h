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
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "weft/base64_answer.h"
#include "weft/context.h"
#include "weft/json.h"
#include "weft/platform.h"
#include "weft/resources.h"
#include "weft/result.h"

namespace weft {

struct Menu;
struct MessageDialog;

namespace detail {
class AppCore;
}  // namespace detail

class App;
class AppHandle;
class WindowHandle;

// Hands the application to the event loop: when it is ready, the declared windows are created
// and the setup step runs once. When the loop ends (Quit, the last window closed, exit or restart
// asked for), the application is torn down on the main thread and the process ends with the
// exit code asked for (0 by default), or is started again.
[[noreturn]] void run_event_loop(App app);

namespace detail {
// The core behind a handle, for the shell's own facilities and backends.
AppCore& core_of(const AppHandle& app);
}  // namespace detail

// Handles are cheap copies and every method is callable from any thread. Calls that need the
// main thread run at once when made there; from another thread they wait for it and answer an
// error, never hang, when the loop has ended.
class WebviewHandle {
 public:
  const std::string& label() const { return label_; }
  // Hands a script to the page; nothing waits for it to run. An error when the web view is gone.
  Status eval(std::string_view script) const;
  // The window that holds this web view.
  WindowHandle window() const;
  // The page's current address.
  Result<std::string> url() const;

  // Resources held by this web view's page (weft/resources.h). Another web view's id is refused.
  ResourceId add_resource(std::shared_ptr<Resource> resource) const;
  template <class T>
  Result<std::shared_ptr<T>> resource(ResourceId id) const {
    Result<std::shared_ptr<Resource>> found = find_resource(id);
    if (!found) return found.error();
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(*found);
    if (!typed) return make_error("resource id " + std::to_string(id) + " is of another kind");
    return typed;
  }
  // Releases it on the main thread.
  Status close_resource(ResourceId id) const;

 private:
  friend class detail::AppCore;
  Result<std::shared_ptr<Resource>> find_resource(ResourceId id) const;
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
  Status show() const;
  Status unminimize() const;
  Status set_focus() const;
  // The window's own menu, which the application menu then leaves alone.
  Status set_menu(const Menu& menu) const;

 private:
  friend class detail::AppCore;
  friend class WebviewHandle;
  WindowHandle(std::shared_ptr<detail::AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
};

using ListenerId = std::uint32_t;

// An event as an in-process listener receives it: the payload is JSON text.
struct Event {
  ListenerId id;  // the listener's own id
  std::string name;
  std::string payload;
};
using EventListener = std::function<void(const Event&)>;

class AppHandle {
 public:
  // Managed state by type; a type that is not managed is a fatal internal failure.
  template <class T>
  T& state() const {
    return *static_cast<T*>(state_by_type(typeid(T)));
  }
  template <class T>
  T* try_state() const {
    return static_cast<T*>(find_state(typeid(T)));
  }
  // For facilities, while the application is built: one value per type, as on the builder.
  template <class T>
  void manage_state(std::shared_ptr<T> value) const {
    manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }

  // Checks the name (letters, digits, "-", "/", ":" and "_"; invalid: an error and nothing is
  // emitted), calls in-process listeners on this thread and delivers to every page listener of
  // every web view on the main thread.
  Status emit_to_all(std::string_view event, const Json& payload) const;
  // An in-process listener; it runs on the emitting thread.
  ListenerId listen(std::string_view event, EventListener listener) const;
  void unlisten(ListenerId id) const;

  std::optional<WebviewHandle> get_webview(std::string_view label) const;
  std::optional<WindowHandle> get_window(std::string_view label) const;

  // Becomes the menu of every window without a menu of its own, and of windows created later.
  Status set_app_menu(const Menu& menu) const;
  // Called on the main thread with the id of every chosen item of any menu of the application.
  void on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const;

  // Shows a message dialog without waiting for it; `answered` runs on the main thread with true
  // when the first (accepting) button was chosen. Dropped unshown when the loop has ended.
  void show_message_dialog(const MessageDialog& dialog, std::function<void(bool accepted)> answered) const;
  // Shows the dialog and waits for the answer: for threads other than the main one, which
  // never waits (an error there), and an error when the loop ends first.
  Result<bool> ask(const MessageDialog& dialog) const;
  // Hands an address to the system's default handler.
  Status open_with_default_handler(std::string_view address) const;

  // Runs the task on the main thread: at once when called there, else queued to the event loop.
  // An error when the loop has ended: the task is dropped.
  Status run_on_main_thread(std::function<void()> task) const;
  // Runs a detached task on the shared async run time, which starts with its first task.
  void spawn(std::function<void()> task) const;

  // Ends the event loop; the program is then started again with the same arguments. Called on
  // a worker of the async run time, it does not return: the worker waits for the process's end.
  void restart() const;
  // Ends the event loop; the process then exits with this code. On a worker, as restart.
  void exit(int code) const;

  // The process's command-line arguments as recorded when the application was built.
  const std::vector<std::string>& args() const;
  const GeneratedContext& context() const;
  const PlatformServices& services() const;

  // The facilities in the order they were initialised: the shell's own, then the registered ones.
  std::vector<std::string> facility_names() const;
  // The settings section a facility was initialised with; null when it has none.
  const Json& facility_settings(std::string_view facility) const;

 private:
  friend class detail::AppCore;
  friend detail::AppCore& detail::core_of(const AppHandle& app);
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  void* state_by_type(const std::type_info& type) const;
  void* find_state(const std::type_info& type) const;
  void manage_erased(const std::type_info& type, std::shared_ptr<void> value) const;
  std::shared_ptr<detail::AppCore> core_;
};

// One page call: the command, its arguments and a one-time responder. Movable, so a command may
// answer later from another thread; an invocation dropped unanswered is rejected.
class Invocation {
 public:
  using Answer = std::variant<Json, std::vector<std::uint8_t>, Base64Answer>;
  using Responder = std::function<void(Result<Answer>)>;
  Invocation(std::string command, Json args, AppHandle app, WebviewHandle webview, Responder responder);
  // A call whose body is raw bytes instead of a JSON object of arguments.
  Invocation(std::string command, std::vector<std::uint8_t> bytes, AppHandle app, WebviewHandle webview,
             Responder responder);
  // A call with JSON arguments and a bytes body beside them (a file's new content, say).
  Invocation(std::string command, Json args, std::vector<std::uint8_t> bytes, AppHandle app, WebviewHandle webview,
             Responder responder);
  Invocation(Invocation&& other) noexcept;
  Invocation& operator=(Invocation&&) = delete;
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;
  ~Invocation();

  // The command's own name: the bare name of an app command, the part after "|" for a facility.
  const std::string& command() const { return command_; }
  const Json& args() const { return args_; }
  // The body is bytes instead of arguments.
  bool has_bytes_payload() const { return bytes_payload_; }
  // Bytes came with the call, instead of arguments or beside them.
  bool has_bytes() const { return has_bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const AppHandle& app() const { return app_; }
  const WebviewHandle& webview() const { return webview_; }

  // Argument decoding with the bridge's error texts: "invalid args `{key}` for command `{cmd}`: …".
  Result<std::string> text_argument(std::string_view key) const;
  // Missing or null: nothing.
  Result<std::optional<std::string>> optional_text_argument(std::string_view key) const;
  // Any JSON value; missing: an error.
  Result<Json> json_argument(std::string_view key) const;
  // The bridge's error for this argument, with the decoder's description.
  Error invalid_argument(std::string_view key, std::string_view description) const;

  // Answers the page once; later answers are ignored.
  void resolve(Json value);
  // The page's promise resolves to a Uint8Array of these bytes; they are moved, not copied, on
  // their way to the backend (for file contents and other large binary answers).
  void resolve_bytes(std::vector<std::uint8_t> bytes);
  // Resolves to a text, the base64 that was written straight into the reply (see Base64Answer).
  void resolve_base64(Base64Answer answer);
  void reject(std::string text);
  // An error value answers with its text; a value resolves.
  void answer(Result<Json> result);
  bool answered() const { return !responder_; }

 private:
  Error bytes_payload_error(std::string_view key) const;
  void respond(Result<Answer> answer);

  std::string command_;
  Json args_;
  bool bytes_payload_ = false;
  bool has_bytes_ = false;
  std::vector<std::uint8_t> bytes_;
  AppHandle app_;
  WebviewHandle webview_;
  Responder responder_;
};

// The application's own command handler: true when it handled (and answered) the call.
using CommandHandler = std::function<bool(Invocation&)>;
using FacilityCommand = std::function<void(Invocation&)>;
using SetupStep = std::function<Status(const AppHandle&)>;

struct Facility {
  std::string name;
  // Added to every page after the page API scripts.
  std::string page_script;
  // Run while the application is built, in registration order, with the facility's settings
  // section or null.
  std::function<Status(const AppHandle&, const Json& settings)> setup;
  // Page commands by name, reached as "plugin:<name>|<command>".
  std::vector<std::pair<std::string, FacilityCommand>> commands;
};

class App {
 public:
  App(App&& other) noexcept = default;
  App& operator=(App&& other) noexcept;
  // The owner's end, on the main thread: the loop's queue is closed, watchers and background
  // tasks are stopped and joined, and what the application holds is released.
  ~App();
  AppHandle handle() const;

 private:
  friend class Builder;
  friend void run_event_loop(App app);
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  // Makes the per-process invoke key.
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  // A facility whose name is already present replaces the earlier one, in its place.
  Builder& add_plugin(Facility facility);
  // One value per type; managing a type twice is a fatal failure.
  template <class T>
  Builder& manage_state(std::shared_ptr<T> value) {
    manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
    return *this;
  }
  // The default handles no command.
  Builder& invoke_handler(CommandHandler handler);
  // The default does nothing.
  Builder& setup(SetupStep step);

  // Builds on the platform's backend and services. The builder is spent afterwards.
  Result<App> build(GeneratedContext context, Platform platform);

 private:
  void manage_erased(const std::type_info& type, std::shared_ptr<void> value);
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace weft
