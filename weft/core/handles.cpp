// The public handles forward to the application core.
#include "app_core.h"
#include "weft/dialog.h"

namespace weft {

namespace detail {
// Dereferences the handle's core pointer without a check, so it needs a handle that holds a core.
AppCore& core_of(const AppHandle& app) { return *app.core_; }
}  // namespace detail

using detail::Backend;

// Returns only whether the task could be posted; whatever the backend's `eval` returns on the main
// thread is discarded.
Status WebviewHandle::eval(std::string_view script) const {
  // The label is checked on the calling thread first, so an unknown label fails at once rather
  // than silently on the main thread.
  if (!core_->webview(label_)) return make_error("no web view labelled `" + label_ + "`");
  // A web view that closes before the script gets there misses it, as it would a moment later.
  return core_->post_to_main(
      [core = core_, label = label_, script = std::string(script)] { (void)core->backend().eval(label, script); });
}

// Built from the stored window label; whether that window still exists is not checked here.
WindowHandle WebviewHandle::window() const { return WindowHandle(core_, window_label_); }

Result<std::string> WebviewHandle::url() const {
  // The backend lookup runs through `call_on_main`, and an absent URL becomes an error that names
  // the label.
  return core_->call_on_main<std::string>([label = label_](Backend& backend) -> Result<std::string> {
    std::optional<std::string> url = backend.webview_url(label);
    if (!url) return make_error("no web view labelled `" + label + "`");
    return std::move(*url);
  });
}

ResourceId WebviewHandle::add_resource(std::shared_ptr<Resource> resource) const {
  // Resources are stored under this web view's label, and `find_resource` and `close_resource`
  // look them up under the same label.
  return core_->resources().add(label_, std::move(resource));
}

Result<std::shared_ptr<Resource>> WebviewHandle::find_resource(ResourceId id) const {
  return core_->resources().find(label_, id);
}

Status WebviewHandle::close_resource(ResourceId id) const {
  // The resource leaves the table before it is released; an unknown id returns the table's error
  // unchanged.
  Result<std::shared_ptr<Resource>> taken = core_->resources().take(label_, id);
  if (!taken) return taken.error();
  // The last owning pointer goes to `release_on_main`, so the resource is not released on the
  // calling thread.
  core_->release_on_main({std::move(*taken)});
  return {};
}

std::vector<WebviewHandle> WindowHandle::webviews() const { return core_->webviews_of(label_); }

namespace {

Status on_window(detail::AppCore& core, const std::string& label, Status (Backend::*what)(std::string_view)) {
  // `label` is captured by reference, so the lambda has to run before `on_window` returns. `what`
  // selects the backend method, which takes only the window label.
  return core.call_on_main<void>([&label, what](Backend& backend) { return (backend.*what)(label); });
}

}  // namespace

// Show, unminimize and focus differ only in the backend member passed to `on_window`.
Status WindowHandle::show() const { return on_window(*core_, label_, &Backend::show_window); }
Status WindowHandle::unminimize() const { return on_window(*core_, label_, &Backend::unminimize_window); }
Status WindowHandle::set_focus() const { return on_window(*core_, label_, &Backend::focus_window); }

Status WindowHandle::set_menu(const Menu& menu) const {
  // Captures `this` and `menu` by reference, so both must stay alive until the lambda has run.
  return core_->call_on_main<void>(
      [core = core_.get(), this, &menu](Backend&) { return core->set_window_menu(label_, menu); });
}

// Stored states are keyed by `std::type_info` and come back untyped as `void*`.
void* AppHandle::state_by_type(const std::type_info& type) const { return core_->states().get(type); }
void* AppHandle::find_state(const std::type_info& type) const { return core_->states().find(type); }
void AppHandle::manage_erased(const std::type_info& type, std::shared_ptr<void> value) const {
  core_->manage_state(type, std::move(value));
}

Status AppHandle::emit_to_all(std::string_view event, const Json& payload) const {
  // A default-constructed `EventTarget` is passed as the target.
  return core_->emit(event, payload, detail::EventTarget{});
}

ListenerId AppHandle::listen(std::string_view event, EventListener listener) const {
  // The event name is copied into a `std::string` because the registry keeps it after the caller's
  // view is gone.
  return core_->events().listen(std::string(event), std::move(listener));
}

void AppHandle::unlisten(ListenerId id) const { core_->events().unlisten(id); }

std::optional<WebviewHandle> AppHandle::get_webview(std::string_view label) const { return core_->webview(label); }
std::optional<WindowHandle> AppHandle::get_window(std::string_view label) const { return core_->window(label); }

Status AppHandle::set_app_menu(const Menu& menu) const { return core_->set_app_menu(menu); }

void AppHandle::on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const {
  core_->on_menu_event(std::move(handler));
}

void AppHandle::show_message_dialog(const MessageDialog& dialog, std::function<void(bool accepted)> answered) const {
  core_->show_message_dialog(dialog, std::move(answered));
}

Result<bool> AppHandle::ask(const MessageDialog& dialog) const { return core_->ask(dialog); }

Status AppHandle::open_with_default_handler(std::string_view address) const {
  return core_->call_on_main<void>(
      [address = std::string(address)](Backend& backend) { return backend.open_with_default_handler(address); });
}

Status AppHandle::run_on_main_thread(std::function<void()> task) const { return core_->post_to_main(std::move(task)); }

void AppHandle::spawn(std::function<void()> task) const { core_->spawn(std::move(task)); }

// Restart and exit both go through `request_stop`; restart always uses exit code 0.
void AppHandle::restart() const { core_->request_stop({.exit_code = 0, .restart = true}); }

void AppHandle::exit(int code) const { core_->request_stop({.exit_code = code, .restart = false}); }

const std::vector<std::string>& AppHandle::args() const { return core_->args(); }

const GeneratedContext& AppHandle::context() const { return core_->context(); }

const PlatformServices& AppHandle::services() const { return core_->services(); }

std::vector<std::string> AppHandle::facility_names() const {
  std::vector<std::string> names;
  // Names come in the order that `facilities()` yields them.
  for (const detail::InstalledFacility& installed : core_->facilities()) names.push_back(installed.facility.name);
  return names;
}

const Json& AppHandle::facility_settings(std::string_view facility) const {
  // An unknown facility gets a reference to this static empty `Json`, so the returned reference
  // always stays valid.
  static const Json none;
  const detail::InstalledFacility* installed = core_->find_facility(facility);
  return installed == nullptr ? none : installed->settings;
}

App& App::operator=(App&& other) noexcept {
  if (this != &other) {
    // Tears down its own core before taking the other's; the teardown status is ignored, and
    // assigning an App to itself does nothing.
    if (core_) (void)core_->tear_down();
    core_ = std::move(other.core_);
  }
  return *this;
}

App::~App() {
  // A moved-from App holds no core, so only the last owner tears it down.
  if (core_) (void)core_->tear_down();
}

// Needs a core, so calling it on a moved-from App is not allowed.
AppHandle App::handle() const { return core_->handle(); }

}  // namespace weft
