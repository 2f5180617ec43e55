// The public handles forward to the application core.
#include <cstdlib>

#include "app_core.h"
#include "weft/dialog.h"

namespace weft {

namespace detail {
AppCore& core_of(const AppHandle& app) { return *app.core_; }
}  // namespace detail

Status WebviewHandle::eval(std::string_view script) const {
  core_->run_on_main_thread([core = core_, label = label_, script = std::string(script)]() mutable {
    (void)core->backend().eval(label, std::move(script));
  });
  return {};
}

WindowHandle WebviewHandle::window() const { return WindowHandle(core_, window_label_); }

std::string WebviewHandle::url() const {
  return core_->run_on_main_thread_and_wait<std::string>(
      [core = core_, label = label_] { return core->backend().webview_url(label).value_or(""); }, "");
}

std::vector<WebviewHandle> WindowHandle::webviews() const { return core_->webviews_of(label_); }

namespace {

Status request(const std::shared_ptr<detail::AppCore>& core, std::string label,
               Status (detail::Backend::*what)(std::string_view)) {
  core->run_on_main_thread([core, label = std::move(label), what] { (void)(core->backend().*what)(label); });
  return {};
}

}  // namespace

Status WindowHandle::show() const { return request(core_, label_, &detail::Backend::show_window); }
Status WindowHandle::unminimize() const { return request(core_, label_, &detail::Backend::unminimize_window); }
Status WindowHandle::set_focus() const { return request(core_, label_, &detail::Backend::focus_window); }

void* AppHandle::state_by_type(const std::type_info& type) const { return core_->states().get(type); }
void* AppHandle::find_state(const std::type_info& type) const { return core_->states().find(type); }

Status AppHandle::emit_to_all(std::string_view event, const Json& payload) const {
  return core_->emit(event, payload, detail::EventTarget{});
}

ListenerId AppHandle::listen(std::string_view event, EventListener listener) const {
  return core_->events().listen(std::string(event), std::move(listener));
}

void AppHandle::unlisten(ListenerId id) const { core_->events().unlisten(id); }

std::optional<WebviewHandle> AppHandle::get_webview(std::string_view label) const { return core_->webview(label); }
std::optional<WindowHandle> AppHandle::get_window(std::string_view label) const { return core_->window(label); }

Status AppHandle::set_app_menu(const Menu& menu) const { return core_->set_app_menu(menu); }

void AppHandle::on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const {
  core_->on_menu_event(std::move(handler));
}

bool AppHandle::show_message_dialog(const MessageDialog& dialog) const {
  return core_->run_on_main_thread_and_wait<bool>(
      [core = core_, &dialog] { return core->backend().show_message_dialog(dialog); }, false);
}

Status AppHandle::open_with_default_handler(std::string_view address) const {
  return core_->run_on_main_thread_and_wait<Status>(
      [core = core_, address = std::string(address)] { return core->backend().open_with_default_handler(address); },
      make_error("the event loop has ended"));
}

void AppHandle::run_on_main_thread(std::function<void()> task) const { core_->run_on_main_thread(std::move(task)); }

void AppHandle::spawn(std::function<void()> task) const { core_->spawn(std::move(task)); }

// Like exit, the restart happens on the main thread; a worker that asks waits there for the
// process to end. When the loop has ended, the calling thread restarts itself.
void AppHandle::restart() const {
  (void)core_->run_on_main_thread_and_wait<bool>([core = core_]() -> bool { core->restart(); }, false);
  core_->restart();
}

// Exiting runs the static destructors, which must not race the main thread's work; when the loop
// has already ended the calling thread exits itself.
void AppHandle::exit(int code) const {
  (void)core_->run_on_main_thread_and_wait<bool>([code]() -> bool { std::exit(code); }, false);
  std::exit(code);
}

const std::vector<std::string>& AppHandle::args() const { return core_->args(); }

const GeneratedContext& AppHandle::context() const { return core_->context(); }

std::vector<std::string> AppHandle::facility_names() const {
  std::vector<std::string> names;
  for (const detail::InstalledFacility& installed : core_->facilities()) names.push_back(installed.facility.name);
  return names;
}

const Json& AppHandle::facility_settings(std::string_view facility) const {
  static const Json none;
  const detail::InstalledFacility* installed = core_->find_facility(facility);
  return installed == nullptr ? none : installed->settings;
}

App& App::operator=(App&& other) noexcept {
  if (this != &other) {
    if (core_) core_->shutdown();
    core_ = std::move(other.core_);
  }
  return *this;
}

App::~App() {
  if (core_) core_->shutdown();
}

AppHandle App::handle() const { return core_->handle(); }

}  // namespace weft
