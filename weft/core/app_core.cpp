#include "app_core.h"

#include <algorithm>
#include <chrono>

#include "command_bridge.h"
#include "event_name_rule.h"
#include "page_channel_script.h"
#include "window_events.h"
#include "weft/dialog.h"
#include "weft/own_content.h"

namespace weft::detail {
namespace {

// Creating the declared windows and the setup step share one failure message.
constexpr std::string_view setup_failure_message = "Setting up the application failed";

// Long enough for a task that is finishing its work, short enough that a stuck download does
// not hold the program's end.
constexpr auto runtime_drain_bound = std::chrono::seconds(5);

}  // namespace

AppCore::AppCore(GeneratedContext context, Platform platform, AppParts parts)
    : context_(std::move(context)),
      backend_(platform.make_backend()),
      services_(std::move(platform.services)),
      states_(std::move(parts.states)),
      pending_core_facilities_(std::move(parts.core_facilities)),
      pending_facilities_(std::move(parts.facilities)),
      handler_(std::move(parts.handler)),
      setup_(std::move(parts.setup)),
      invoke_key_(std::move(parts.invoke_key)) {}

// The backend's windows and widgets belong to the main thread; should the last handle go on
// another thread, they are left for the process's end rather than released there.
AppCore::~AppCore() {
  if (!is_main_thread()) (void)backend_.release();
}

Status AppCore::build() {
  main_queue_.mark_main_thread();
  if (Status loop = backend_->create_event_loop(*this); !loop) return loop;
  args_ = services_->process_arguments();
  program_ = services_->program_path();
  building_ = true;
  for (Facility& facility : pending_core_facilities_) {
    if (Status installed = install(facility, nullptr); !installed) return installed;
  }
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
  building_ = false;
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

void AppCore::manage_state(const std::type_info& type, std::shared_ptr<void> value) {
  if (!building_) fatal("state for type '" + readable_type_name(type) + "' can only be managed while building");
  states_.manage(type, std::move(value));
}

void AppCore::run() {
  {
    std::lock_guard lock(stop_mutex_);
    if (stop_request_) return;  // asked to stop before the loop ran
  }
  loop_running_ = true;
  backend_->run();
  loop_running_ = false;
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

void AppCore::run_main_thread_tasks() { main_queue_.run_pending(); }

void AppCore::request_stop(StopRequest request) {
  bool first;
  {
    std::lock_guard lock(stop_mutex_);
    // The first request decides how the process ends.
    first = !stop_request_;
    if (first) stop_request_ = request;
  }
  // Taken before the stop is posted: the teardown it leads to drains the run time, which waits
  // for this worker until it is parked, so the run time outlives the call below.
  AsyncRuntime* runtime = nullptr;
  if (!is_main_thread()) {
    std::lock_guard lock(runtime_mutex_);
    runtime = runtime_.get();
  }
  if (first) {
    (void)emit(exit_requested_event, {{"code", request.exit_code}}, EventTarget{});
    (void)post_to_main([this] { stop_loop(); });
  }
  if (runtime) (void)runtime->park_calling_worker();
}

void AppCore::stop_loop() {
  if (loop_running_) backend_->quit();
  main_queue_.close();
}

StopRequest AppCore::stop_request() const {
  std::lock_guard lock(stop_mutex_);
  return stop_request_.value_or(StopRequest{});
}

bool AppCore::tear_down() {
  main_queue_.close();
  // Nothing new reacts while the rest goes; a dialog still on screen answers its waiter with
  // the loop's end.
  events_.clear();
  {
    std::lock_guard lock(menu_handlers_mutex_);
    menu_handlers_.clear();
  }
  pending_dialogs_.clear();
  std::unique_ptr<AsyncRuntime> runtime;
  {
    std::lock_guard lock(runtime_mutex_);
    runtime.swap(runtime_);
  }
  if (runtime && !runtime->drain(runtime_drain_bound)) {
    // A task still runs and uses what the application holds: it is all left to the process's end.
    (void)runtime.release();
    return false;
  }
  resources_.take_all();
  // Managed state owns the watchers, whose threads are joined as they are dropped.
  states_.clear();
  handler_ = nullptr;
  setup_ = nullptr;
  tray_handler_ = nullptr;
  facilities_.clear();
  {
    std::lock_guard lock(windows_mutex_);
    windows_.clear();
  }
  page_addresses_.clear();
  return true;
}

Status AppCore::start_again() const {
  if (!program_) return program_.error();
  return services_->start_program(*program_, args_);
}

const InstalledFacility* AppCore::find_facility(std::string_view name) const {
  const auto found = std::find_if(facilities_.begin(), facilities_.end(),
                                  [&](const InstalledFacility& installed) { return installed.facility.name == name; });
  return found == facilities_.end() ? nullptr : &*found;
}

void AppCore::on_page_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                              std::function<void(PageReply reply)> reply) {
  handle_page_message(*this, origin, key, body, std::nullopt, std::move(reply));
}

void AppCore::on_page_bytes_message(const PageOrigin& origin, std::string_view key, std::string_view body,
                                    std::vector<std::uint8_t> bytes, std::function<void(PageReply reply)> reply) {
  handle_page_message(*this, origin, key, body, std::move(bytes), std::move(reply));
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

void AppCore::on_quit_requested() { request_stop(StopRequest{}); }

void AppCore::on_page_address(std::string_view webview_label, std::string_view url) {
  const auto found = page_addresses_.find(webview_label);
  if (found != page_addresses_.end() && found->second.text() == url) return;
  PageAddress address{std::string(url)};
  if (found != page_addresses_.end()) found->second = std::move(address);
  else page_addresses_.emplace(std::string(webview_label), std::move(address));
}

const PageAddress* AppCore::page_address(std::string_view webview_label) const {
  const auto found = page_addresses_.find(webview_label);
  return found == page_addresses_.end() ? nullptr : &found->second;
}

void AppCore::on_page_unloaded(std::string_view webview_label) {
  events_.forget_page(webview_label);
  resources_.take_all_of(webview_label);
}

void AppCore::release_on_main(std::vector<std::shared_ptr<Resource>> resources) {
  if (resources.empty() || is_main_thread()) return;
  // When the loop has ended the task is dropped here, which releases them on this thread.
  (void)post_to_main([resources = std::move(resources)] {});
}

// Closing the last window ends the application, as the desktop expects.
void AppCore::on_window_closed(std::string_view window_label) {
  bool none_left;
  std::vector<std::string> webviews;
  {
    std::lock_guard lock(windows_mutex_);
    const auto found = windows_.find(window_label);
    if (found == windows_.end()) return;
    webviews = std::move(found->second.webviews);
    windows_.erase(found);
    none_left = windows_.empty();
  }
  // Outside the registry's lock: a resource's end may ask the registry.
  for (const std::string& webview : webviews) {
    on_page_unloaded(webview);
    page_addresses_.erase(webview);
  }
  (void)emit(window_destroyed_event, nullptr, EventTarget{false, std::string(window_label)});
  if (none_left) request_stop(StopRequest{});
}

void AppCore::on_window_event(std::string_view window_label, const WindowEvent& event) {
  const PageWindowEvent page_event = page_window_event(event);
  (void)emit(page_event.name, page_event.payload, EventTarget{false, std::string(window_label)});
}

void AppCore::on_tray_event(std::string_view tray_id, const TrayEvent& event) {
  if (tray_handler_) tray_handler_(tray_id, event);
}

void AppCore::on_tray_events(std::function<void(std::string_view, const TrayEvent&)> handler) {
  tray_handler_ = std::move(handler);
}

Status AppCore::emit(std::string_view event, const Json& payload, const EventTarget& target) {
  if (!is_valid_event_name(event, *services_)) {
    return make_error("invalid event name `" + std::string(event) +
                      "`: only letters, digits, `-`, `/`, `:` and `_` are allowed");
  }
  // In-process listeners are the application's own; an event for one page is not theirs.
  const Audience audience = events_.audience(event, target);
  if (!audience.in_process && !audience.pages) return {};
  auto text = std::make_shared<const std::string>(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (audience.in_process) events_.notify(event, *text);
  if (audience.pages) send_to_pages({std::string(event), target, std::move(text)});
  return {};
}

// A burst of events from one thread reaches each page in one script. An event joins the waiting
// batch only while nothing else has been queued behind it, so events and other main-thread work
// keep the order in which they were posted.
void AppCore::send_to_pages(OutgoingEvent event) {
  if (is_main_thread()) return deliver_to_pages({std::move(event)});
  // Events that reach no page once the loop has ended are dropped with the loop's other work.
  if (main_queue_.closed()) return;
  {
    std::lock_guard lock(outbox_mutex_);
    if (outbox_ && main_queue_.last_posted() == outbox_task_) {
      outbox_->push_back(std::move(event));
      return;
    }
    auto batch = std::make_shared<std::vector<OutgoingEvent>>();
    batch->push_back(std::move(event));
    const std::optional<std::uint64_t> task = main_queue_.post([self = shared_from_this(), batch] {
      std::vector<OutgoingEvent> events;
      {
        std::lock_guard taking(self->outbox_mutex_);
        if (self->outbox_ == batch) self->outbox_.reset();
        events.swap(*batch);
      }
      self->deliver_to_pages(events);
    });
    if (!task) return;
    outbox_ = std::move(batch);
    outbox_task_ = *task;
  }
  backend_->wake_main_loop();
}

void AppCore::deliver_to_pages(const std::vector<OutgoingEvent>& events) {
  for (const PageDelivery& delivery : events_.page_deliveries(events)) {
    (void)backend_->eval(delivery.webview_label, delivery.script);
  }
}

Status AppCore::post_to_main(std::function<void()> task) {
  if (main_queue_.closed()) return make_error(std::string(loop_ended_message));
  if (is_main_thread()) {
    task();
    return {};
  }
  if (!main_queue_.post(std::move(task))) return make_error(std::string(loop_ended_message));
  backend_->wake_main_loop();
  return {};
}

void AppCore::spawn(std::function<void()> task) {
  std::lock_guard lock(runtime_mutex_);
  if (!runtime_) runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::default_worker_count());
  runtime_->spawn(std::move(task));
}

std::optional<WebviewHandle> AppCore::webview(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& [window, record] : windows_) {
    for (const std::string& webview : record.webviews) {
      if (webview == label) return WebviewHandle(shared_from_this(), webview, window);
    }
  }
  return std::nullopt;
}

std::optional<WindowHandle> AppCore::window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return WindowHandle(shared_from_this(), found->first);
}

std::vector<WebviewHandle> AppCore::webviews_of(std::string_view window_label) {
  std::vector<WebviewHandle> webviews;
  std::lock_guard lock(windows_mutex_);
  const auto found = windows_.find(window_label);
  if (found == windows_.end()) return webviews;
  for (const std::string& webview : found->second.webviews) {
    webviews.push_back(WebviewHandle(shared_from_this(), webview, found->first));
  }
  return webviews;
}

std::string AppCore::window_of(std::string_view webview_label) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& [window, record] : windows_) {
    if (std::find(record.webviews.begin(), record.webviews.end(), webview_label) != record.webviews.end()) {
      return window;
    }
  }
  return {};
}

std::vector<std::string> AppCore::window_labels() {
  std::vector<std::string> labels;
  std::lock_guard lock(windows_mutex_);
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

WindowContent AppCore::window_content(const WindowSettings& settings) const {
  WindowContent content;
  content.url = window_start_url(settings.url);
  content.user_scripts.push_back(make_page_channel_script(settings.label, settings.label));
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
  if (!is_main_thread()) return make_error("windows are created on the main thread");
  if (window(settings.label)) return make_error("a window labelled `" + settings.label + "` already exists");
  if (Status created = backend_->create_window(settings, window_content(settings)); !created) return created;
  {
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(settings.label, WindowRecord{{settings.label}, false});
  }
  if (app_menu_) return backend_->set_window_menu(settings.label, *app_menu_);
  return {};
}

Status AppCore::set_window_menu(std::string_view window_label, const Menu& menu) {
  {
    std::lock_guard lock(windows_mutex_);
    const auto found = windows_.find(window_label);
    if (found == windows_.end()) return make_error("no window labelled `" + std::string(window_label) + "`");
    found->second.own_menu = true;
  }
  return backend_->set_window_menu(window_label, menu);
}

Status AppCore::set_app_menu(const Menu& menu) {
  return call_on_main<void>([this, &menu](Backend& backend) -> Status {
    app_menu_ = menu;
    std::vector<std::string> labels;
    {
      std::lock_guard lock(windows_mutex_);
      for (const auto& [label, record] : windows_) {
        if (!record.own_menu) labels.push_back(label);
      }
    }
    for (const std::string& label : labels) {
      if (Status attached = backend.set_window_menu(label, menu); !attached) return attached;
    }
    return {};
  });
}

void AppCore::on_menu_event(std::function<void(const AppHandle&, const std::string&)> handler) {
  std::lock_guard lock(menu_handlers_mutex_);
  menu_handlers_.push_back(std::move(handler));
}

// The core keeps each dialog's answer, so that the loop's end drops those still unanswered and
// whoever waits for one learns it at once; the backend holds only a way to find it.
void AppCore::show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered) {
  (void)post_to_main([this, dialog, answered = std::move(answered)]() mutable {
    const std::uint64_t id = next_dialog_id_++;
    pending_dialogs_.emplace(id, std::move(answered));
    backend_->show_message_dialog(dialog, [weak = weak_from_this(), id](bool accepted) {
      const std::shared_ptr<AppCore> self = weak.lock();
      if (!self) return;
      const auto found = self->pending_dialogs_.find(id);
      if (found == self->pending_dialogs_.end()) return;
      std::function<void(bool)> answer = std::move(found->second);
      self->pending_dialogs_.erase(found);
      answer(accepted);
    });
  });
}

Result<bool> AppCore::ask(const MessageDialog& dialog) {
  if (is_main_thread()) return make_error("a dialog cannot be awaited on the main thread");
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = promise->get_future();
  // The promise lives in the dialog's answer, which the loop drops when it ends unanswered.
  show_message_dialog(dialog, [promise = std::move(promise)](bool accepted) { promise->set_value(accepted); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return make_error(std::string(loop_ended_message));
  }
}

}  // namespace weft::detail
