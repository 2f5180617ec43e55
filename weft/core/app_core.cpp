#include "app_core.h"

#include <algorithm>
#include <cstdlib>

#include "command_bridge.h"
#include "page_bridge.h"
#include "event_name_rule.h"
#include "process_services.h"
#include "weft/url.h"

namespace weft::detail {
namespace {

// Creating the declared windows and the setup step share one failure message.
constexpr std::string_view setup_failure_message = "Setting up the application failed";

constexpr std::string_view local_content_origin = "weft://localhost/";

}  // namespace

AppCore::AppCore(GeneratedContext context, std::unique_ptr<Backend> backend, AppParts parts)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      states_(std::move(parts.states)),
      pending_core_facilities_(std::move(parts.core_facilities)),
      pending_facilities_(std::move(parts.facilities)),
      handler_(std::move(parts.handler)),
      setup_(std::move(parts.setup)),
      invoke_key_(std::move(parts.invoke_key)) {}

AppCore::~AppCore() = default;

Status AppCore::build() {
  if (Status loop = backend_->create_event_loop(*this); !loop) return loop;
  for (Facility& facility : pending_core_facilities_) {
    if (Status installed = install(facility, nullptr); !installed) return installed;
  }
  args_ = read_process_arguments();
  program_ = read_program_path();
  for (Facility& facility : pending_facilities_) {
    const bool reserved = std::any_of(pending_core_facilities_.begin(), pending_core_facilities_.end(),
                                      [&](const Facility& core) { return core.name == facility.name; });
    if (reserved) return make_error("the facility name `" + facility.name + "` belongs to the shell");
    const auto& sections = context_.config.facility_settings;
    const auto section = sections.find(facility.name);
    if (Status installed = install(facility, section == sections.end() ? Json() : section->second); !installed) {
      return installed;
    }
  }
  pending_core_facilities_.clear();
  pending_facilities_.clear();
  return {};
}

Status AppCore::install(const Facility& facility, Json settings) {
  facilities_.push_back({facility, std::move(settings)});
  const InstalledFacility& installed = facilities_.back();
  if (!installed.facility.setup) return {};
  Status set_up = installed.facility.setup(handle(), installed.settings);
  if (!set_up) return make_error("facility `" + facility.name + "` failed to initialise: " + set_up.error().message);
  return {};
}

void AppCore::on_loop_ready() {
  for (const WindowSettings& settings : context_.config.windows) {
    if (!settings.create) continue;
    if (Status created = create_window(settings); !created) {
      fatal(std::string(setup_failure_message) + ": " + created.error().message);
    }
  }
  if (!setup_) return;
  if (Status set_up = setup_(handle()); !set_up) {
    fatal(std::string(setup_failure_message) + ": " + set_up.error().message);
  }
}

void AppCore::shutdown() {
  backend_->quit();
  std::unique_ptr<AsyncRuntime> runtime;
  {
    std::lock_guard lock(runtime_mutex_);
    runtime.swap(runtime_);
  }
  runtime.reset();
  events_.clear();
  {
    std::lock_guard lock(menu_handlers_mutex_);
    menu_handlers_.clear();
  }
  handler_ = nullptr;
  setup_ = nullptr;
  facilities_.clear();
  states_.clear();
}

void AppCore::clean_up_before_exit() {
  events_.clear();
  {
    std::lock_guard lock(menu_handlers_mutex_);
    menu_handlers_.clear();
  }
  backend_->quit();
}

void AppCore::restart() {
  clean_up_before_exit();
  if (Status started = start_program(program_, args_); !started) {
    fatal("unable to restart the application: " + started.error().message);
  }
  std::exit(0);
}

const InstalledFacility* AppCore::find_facility(std::string_view name) const {
  const auto found = std::find_if(facilities_.begin(), facilities_.end(),
                                  [&](const InstalledFacility& installed) { return installed.facility.name == name; });
  return found == facilities_.end() ? nullptr : &*found;
}

void AppCore::on_page_message(const PageOrigin& origin, std::string_view body,
                              std::function<void(std::string reply_json)> reply) {
  handle_page_message(*this, origin, body, std::move(reply));
}

void AppCore::on_menu_item(std::string_view id) {
  std::vector<std::function<void(const AppHandle&, const std::string&)>> handlers;
  {
    std::lock_guard lock(menu_handlers_mutex_);
    handlers = menu_handlers_;
  }
  const AppHandle app = handle();
  const std::string item(id);
  for (const auto& handler : handlers) handler(app, item);
}

void AppCore::on_page_unloaded(std::string_view webview_label) { events_.forget_page(webview_label); }

Status AppCore::emit(std::string_view event, const Json& payload, const EventTarget& target) {
  if (!is_valid_event_name(event)) {
    return make_error("invalid event name `" + std::string(event) +
                      "`: only letters, digits, `-`, `/`, `:` and `_` are allowed");
  }
  // In-process listeners are the application's own; an event for one page is not theirs.
  if (target.any) events_.notify(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  run_on_main_thread([self = shared_from_this(), name = std::string(event), payload, target] {
    for (const PageDelivery& delivery : self->events_.page_deliveries(name, payload, target)) {
      (void)self->backend_->eval(delivery.webview_label, delivery.script);
    }
  });
  return {};
}

void AppCore::run_on_main_thread(std::function<void()> task) {
  if (backend_->is_main_thread()) {
    task();
  } else {
    backend_->post_to_main_thread(std::move(task));
  }
}

void AppCore::spawn(std::function<void()> task) {
  std::lock_guard lock(runtime_mutex_);
  if (!runtime_) runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::default_worker_count());
  runtime_->spawn(std::move(task));
}

std::optional<WebviewHandle> AppCore::webview(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const WindowRecord& window : windows_) {
    for (const std::string& webview : window.webviews) {
      if (webview == label) return WebviewHandle(shared_from_this(), webview, window.label);
    }
  }
  return std::nullopt;
}

std::optional<WindowHandle> AppCore::window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const WindowRecord& window : windows_) {
    if (window.label == label) return WindowHandle(shared_from_this(), window.label);
  }
  return std::nullopt;
}

std::vector<WebviewHandle> AppCore::webviews_of(std::string_view window_label) {
  std::vector<WebviewHandle> webviews;
  std::lock_guard lock(windows_mutex_);
  for (const WindowRecord& window : windows_) {
    if (window.label != window_label) continue;
    for (const std::string& webview : window.webviews) {
      webviews.push_back(WebviewHandle(shared_from_this(), webview, window.label));
    }
  }
  return webviews;
}

std::string AppCore::window_of(std::string_view webview_label) {
  std::lock_guard lock(windows_mutex_);
  for (const WindowRecord& window : windows_) {
    if (std::find(window.webviews.begin(), window.webviews.end(), webview_label) != window.webviews.end()) {
      return window.label;
    }
  }
  return {};
}

WindowContent AppCore::window_content(const WindowSettings& settings) const {
  WindowContent content;
  if (parse_url(settings.url).ok()) {
    content.url = settings.url;
  } else {
    std::string_view path = settings.url;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    content.url = std::string(local_content_origin) + std::string(path);
  }
  content.user_scripts.push_back(make_bridge_script(settings.label, settings.label));
  if (context_.config.with_global_page_api) {
    for (const PageScript& script : context_.page_api_scripts) content.user_scripts.emplace_back(script.source);
  }
  for (const InstalledFacility& installed : facilities_) {
    if (!installed.facility.page_script.empty()) content.user_scripts.push_back(installed.facility.page_script);
  }
  content.content_security_policy = context_.config.content_security_policy;
  content.icon = context_.default_window_icon;
  return content;
}

Status AppCore::create_window(const WindowSettings& settings) {
  if (window(settings.label)) return make_error("a window labelled `" + settings.label + "` already exists");
  if (Status created = backend_->create_window(settings, window_content(settings)); !created) return created;
  {
    std::lock_guard lock(windows_mutex_);
    windows_.push_back({settings.label, {settings.label}});
  }
  if (app_menu_) return backend_->set_window_menu(settings.label, *app_menu_);
  return {};
}

Status AppCore::set_app_menu(const Menu& menu) {
  return run_on_main_thread_and_wait<Status>(
      [this, &menu]() -> Status {
        app_menu_ = menu;
        std::vector<std::string> labels;
        {
          std::lock_guard lock(windows_mutex_);
          for (const WindowRecord& window : windows_) labels.push_back(window.label);
        }
        for (const std::string& label : labels) {
          if (Status attached = backend_->set_window_menu(label, menu); !attached) return attached;
        }
        return {};
      },
      make_error("the event loop has ended"));
}

void AppCore::on_menu_event(std::function<void(const AppHandle&, const std::string&)> handler) {
  std::lock_guard lock(menu_handlers_mutex_);
  menu_handlers_.push_back(std::move(handler));
}

}  // namespace weft::detail
