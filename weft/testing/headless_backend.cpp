/*
 * Plays the platform for a test: each backend call is recorded or answered from what the test
 * queued, and the test in turn drives the host as a page or a user would. Wake requests from any
 * thread set wake_pending_ under wake_mutex_ and notify woken_. run, run_until_idle and run_until
 * each clear that flag before running the host's main-thread tasks, so work posted while tasks run
 * is picked up on the next pass. Page calls go through send_call and wait_for_reply, which spin
 * the loop until the host answers, and reply_value turns the JSON answer into a value or an error
 * text.
 */
#include "app_core.h"
#include "event_bus.h"
#include "weft/testing/headless.h"

namespace weft {
namespace testing {

// Only keeps the host; nothing runs until run or start calls on_loop_ready, and the members that
// use host_ need this call first.
Status HeadlessBackend::create_event_loop(detail::BackendHost& host) {
  host_ = &host;
  return {};
}

void HeadlessBackend::run() {
  host_->on_loop_ready();
  for (;;) {
    {
      std::unique_lock lock(wake_mutex_);
      // quit_ wins over a pending wake: once it is set, the loop returns without running the tasks
      // still queued.
      woken_.wait(lock, [this] { return quit_ || wake_pending_; });
      if (quit_) return;
      // Cleared before the tasks run, so a wake posted by a task, or by another thread meanwhile,
      // sets it again and brings one more pass instead of being lost.
      wake_pending_ = false;
    }
    // Runs with the mutex released, so tasks that call wake_main_loop or quit do not block on it.
    host_->run_main_thread_tasks();
  }
}

void HeadlessBackend::quit() {
  {
    std::lock_guard lock(wake_mutex_);
    quit_ = true;
  }
  woken_.notify_all();
}

bool HeadlessBackend::quit_called() const {
  std::lock_guard lock(wake_mutex_);
  return quit_;
}

void HeadlessBackend::wake_main_loop() {
  {
    std::lock_guard lock(wake_mutex_);
    wake_pending_ = true;
    // Counted on every request, even while one is already pending, so wake_requests can exceed the
    // passes the loop makes.
    ++wake_requests_;
  }
  woken_.notify_all();
}

std::size_t HeadlessBackend::wake_requests() const {
  std::lock_guard lock(wake_mutex_);
  return wake_requests_;
}

bool HeadlessBackend::take_wake() {
  std::lock_guard lock(wake_mutex_);
  // Reads and clears the flag in one step under the lock, so a wake posted between two calls is
  // seen by exactly one of them.
  return std::exchange(wake_pending_, false);
}

Status HeadlessBackend::create_window(const WindowSettings& settings, const detail::WindowContent& content) {
  // Fails before anything is recorded while fail_creating_windows holds a text.
  if (!create_error_.empty()) return make_error(create_error_);
  windows_.push_back({settings, content});
  // Later calls find labels through urls_; a second window with the same label replaces the
  // address but adds another CreatedWindow.
  urls_[settings.label] = content.url;
  host_->on_page_address(settings.label, content.url);
  display_.add_window(settings);
  return {};
}

Status HeadlessBackend::eval(std::string_view webview_label, const std::string& script) {
  // Only labels with a known address accept scripts; scripts for other labels are not recorded.
  if (!urls_.contains(webview_label)) return make_error("no web view labelled `" + std::string(webview_label) + "`");
  record(webview_label, script);
  return {};
}

void HeadlessBackend::record(std::string_view webview_label, std::string script) {
  const std::string_view prefix = detail::page_list_script_prefix;
  static const std::string suffix = detail::page_list_script_suffix(detail::page_events_call);
  // A script framed by the page-event list prefix and suffix is split into PageEvent entries; any
  // other script is kept verbatim under its web view.
  if (!script.starts_with(prefix) || !script.ends_with(suffix)) {
    scripts_[std::string(webview_label)].push_back(std::move(script));
    return;
  }
  // The slice reaches one character back into the prefix and one into the suffix, and is parsed as
  // the JSON list; e.g. a 100-character script with a 20-character prefix and a 10-character
  // suffix gives start 19 and length 72, covering indexes 19 to 90.
  const std::string_view list = std::string_view(script).substr(prefix.size() - 1, script.size() - prefix.size() - suffix.size() + 2);
  for (const Json& delivery : Json::parse(list)) {
    page_events_.push_back({std::string(webview_label), delivery.at("event").get<std::string>(),
                            delivery.at("id").get<ListenerId>(), delivery.at("handler").get<std::uint64_t>(),
                            delivery.at("payload"), page_event_scripts_});
  }
  // Counted once per batch script, even for an empty list, so all events of one script share a
  // number and the next script's events get the next one.
  ++page_event_scripts_;
}

std::optional<std::string> HeadlessBackend::webview_url(std::string_view webview_label) const {
  const auto found = urls_.find(webview_label);
  if (found == urls_.end()) return std::nullopt;
  return found->second;
}

namespace {

// Window requests and menus are checked against urls_, the labels create_window registered, not
// against the display's windows.
Status known(const std::map<std::string, std::string, std::less<>>& urls, std::string_view label) {
  if (urls.contains(label)) return {};
  return make_error("no window or web view labelled `" + std::string(label) + "`");
}

}  // namespace

Status HeadlessBackend::show_window(std::string_view label) {
  if (Status found = known(urls_, label); !found) return found;
  // Only recorded; the display's window facts stay as they are.
  window_requests_.push_back({WindowRequest::Kind::show, std::string(label)});
  return {};
}

Status HeadlessBackend::unminimize_window(std::string_view label) {
  if (Status found = known(urls_, label); !found) return found;
  window_requests_.push_back({WindowRequest::Kind::unminimize, std::string(label)});
  return {};
}

Status HeadlessBackend::focus_window(std::string_view label) {
  if (Status found = known(urls_, label); !found) return found;
  window_requests_.push_back({WindowRequest::Kind::focus, std::string(label)});
  return {};
}

Status HeadlessBackend::set_window_menu(std::string_view window_label, const Menu& menu) {
  if (Status found = known(urls_, window_label); !found) return found;
  menus_.push_back({std::string(window_label), menu});
  return {};
}

void HeadlessBackend::show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered) {
  // The dialog's number is its place in dialogs_, which counts every dialog of the run, answered
  // or not; answer_dialog looks it up by this number.
  const std::size_t index = dialogs_.size();
  dialogs_.push_back(dialog);
  if (!dialog_answers_.empty()) {
    // Queued answers come before holding; only first_button answers true, so second_button and
    // closed both give false.
    const DialogAnswer answer = dialog_answers_.front();
    dialog_answers_.pop_front();
    return answered(answer == DialogAnswer::first_button);
  }
  // With nothing queued and dialogs not held, the dialog counts as closed at once.
  if (!hold_dialogs_) return answered(false);
  open_dialogs_.emplace(index, std::move(answered));
}

bool HeadlessBackend::answer_dialog(std::size_t index, DialogAnswer answer) {
  const auto found = open_dialogs_.find(index);
  if (found == open_dialogs_.end()) return false;
  std::function<void(bool)> answered = std::move(found->second);
  // The callback is moved out and its entry erased before the call, so a callback that opens or
  // answers another dialog changes open_dialogs_ without touching this entry, and a second answer
  // to the same index returns false.
  open_dialogs_.erase(found);
  answered(answer == DialogAnswer::first_button);
  return true;
}

Status HeadlessBackend::open_with_default_handler(std::string_view address) {
  if (!open_error_.empty()) return make_error(open_error_);
  opened_.emplace_back(address);
  return {};
}

std::vector<std::string> HeadlessBackend::evaluated_scripts(std::string_view webview_label) const {
  const auto found = scripts_.find(webview_label);
  return found == scripts_.end() ? std::vector<std::string>() : found->second;
}

void HeadlessBackend::answer_dialogs(std::vector<DialogAnswer> answers) {
  dialog_answers_.insert(dialog_answers_.end(), answers.begin(), answers.end());
}

// Unlike run, it only signals readiness; queued work waits for run_until_idle or run_until.
void HeadlessBackend::start() { host_->on_loop_ready(); }

// Stops when a pass ends with no wake pending; tasks that post more work set the flag again and
// get another pass.
void HeadlessBackend::run_until_idle() {
  while (take_wake()) host_->run_main_thread_tasks();
}

bool HeadlessBackend::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    run_until_idle();
    if (done()) return true;
    // One last check after the deadline, so a condition met during the final pass still counts as
    // success.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    // What `done` waits for may come from another thread without queueing anything, so it is
    // looked at again at least every millisecond.
    std::unique_lock lock(wake_mutex_);
    // The lock lives only to the end of this pass, so take_wake in the next run_until_idle can
    // take the mutex again.
    woken_.wait_for(lock, std::chrono::milliseconds(1), [this] { return wake_pending_; });
  }
}

detail::PageReply HeadlessBackend::wait_for_reply(
    const std::function<void(std::function<void(detail::PageReply)>)>& send) {
  // Shared, so a reply that arrives after run_until gives up still writes into live storage rather
  // than into this frame.
  auto reply = std::make_shared<std::optional<detail::PageReply>>();
  send([reply](detail::PageReply answer) { *reply = std::move(answer); });
  run_until([&] { return reply->has_value(); });
  // On timeout the reply is an empty string, which reply_value reports as no reply.
  return reply->value_or(std::string());
}

detail::PageReply HeadlessBackend::post_message(const detail::PageOrigin& origin, std::string_view body) {
  return post_message_with_key(origin, host_->invoke_key(), body);
}

detail::PageReply HeadlessBackend::post_message_with_key(const detail::PageOrigin& origin, std::string_view key,
                                                         std::string_view body,
                                                         std::optional<std::vector<std::uint8_t>> bytes) {
  // The send lambdas run before wait_for_reply returns, while origin, key, body and bytes,
  // captured by reference, are still alive.
  if (bytes) {
    return wait_for_reply(
        [&](auto reply) { host_->on_page_bytes_message(origin, key, body, std::move(*bytes), std::move(reply)); });
  }
  return wait_for_reply([&](auto reply) { host_->on_page_message(origin, key, body, std::move(reply)); });
}

detail::PageReply HeadlessBackend::send_call(std::string_view webview_label, std::string_view page_url,
                                             std::string_view command, const Json& args,
                                             std::optional<std::vector<std::uint8_t>> bytes) {
  // host_ must be the application core for this cast; when window_of gives no window, the web
  // view's label stands for the window too.
  std::string window_label = static_cast<detail::AppCore&>(*host_).window_of(webview_label);
  if (window_label.empty()) window_label = webview_label;
  // The address moves before the message and without an unload, so the call comes from page_url
  // while the page's listeners stay.
  show_address(webview_label, page_url);
  const detail::PageOrigin origin{window_label, std::string(webview_label), std::string(page_url)};
  const Json message = {{"cmd", command}, {"args", args}};
  return post_message_with_key(origin, host_->invoke_key(), message.dump(), std::move(bytes));
}

void HeadlessBackend::show_address(std::string_view webview_label, std::string_view url) {
  const auto found = urls_.find(webview_label);
  // An unknown label or an unchanged address reports nothing to the host.
  if (found == urls_.end() || found->second == url) return;
  found->second = url;
  host_->on_page_address(webview_label, url);
}

namespace {

// The answer a JSON reply text stands for: the value, or the error's text.
Result<Json> reply_value(const std::string& reply_text) {
  const Json reply = Json::parse(reply_text, nullptr, /*allow_exceptions=*/false);
  // Anything but a JSON object, such as the empty text of a timed-out call, gives no reply.
  if (!reply.is_object()) return make_error("no reply");
  // ok true gives the value, or null when it is absent: {"ok":true} yields null.
  if (reply.value("ok", false)) return reply.value("value", Json());
  const Json error = reply.value("error", Json());
  // The error is taken as is when it is a string, otherwise as its JSON text:
  // {"ok":false,"error":{"code":3}} gives the error {"code":3}.
  return make_error(error.is_string() ? error.get<std::string>() : error.dump());
}

Result<Json> json_reply_value(const detail::PageReply& reply) {
  // A byte reply is an error for callers that expect JSON.
  if (!std::holds_alternative<std::string>(reply)) return make_error("the call resolved to bytes, not to JSON");
  return reply_value(std::get<std::string>(reply));
}

}  // namespace

Result<Json> HeadlessBackend::invoke(std::string_view webview_label, std::string_view page_url,
                                     std::string_view command, const Json& args) {
  return json_reply_value(send_call(webview_label, page_url, command, args));
}

Result<Json> HeadlessBackend::invoke_with_bytes(std::string_view webview_label, std::string_view page_url,
                                                std::string_view command, const Json& args,
                                                std::vector<std::uint8_t> bytes) {
  return json_reply_value(send_call(webview_label, page_url, command, args, std::move(bytes)));
}

Result<std::vector<std::uint8_t>> HeadlessBackend::invoke_for_bytes(std::string_view webview_label,
                                                                    std::string_view page_url,
                                                                    std::string_view command, const Json& args) {
  detail::PageReply reply = send_call(webview_label, page_url, command, args);
  // Bytes go straight through; a JSON reply carrying an error keeps that error, and one carrying a
  // value becomes an error naming it.
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply)) return std::move(*bytes);
  Result<Json> value = reply_value(std::get<std::string>(reply));
  if (!value) return value.error();
  return make_error("the call resolved to JSON, not to bytes: " + value->dump());
}

void HeadlessBackend::navigate(std::string_view webview_label, std::string_view url) {
  // The new address is reported before the old page unloads and drops its listeners.
  show_address(webview_label, url);
  host_->on_page_unloaded(webview_label);
}

void HeadlessBackend::unload_page(std::string_view webview_label) { host_->on_page_unloaded(webview_label); }

void HeadlessBackend::close_window(std::string_view label) {
  // Unknown labels are ignored; the window leaves urls_ and the display before the host hears of
  // it, page unload first, then window close, while windows() keeps its record.
  const auto found = urls_.find(label);
  if (found == urls_.end()) return;
  urls_.erase(found);
  display_.windows.erase(std::string(label));
  host_->on_page_unloaded(label);
  host_->on_window_closed(label);
}

void HeadlessBackend::click_menu_item(std::string_view id) { host_->on_menu_item(id); }

void HeadlessBackend::click_quit() { host_->on_quit_requested(); }

HeadlessBackend& headless(const App& app) { return headless_of(app.handle()); }

HeadlessBackend& headless_of(const AppHandle& app) {
  // Throws std::bad_cast when the application runs on another backend.
  return dynamic_cast<HeadlessBackend&>(detail::core_of(app).backend());
}

Platform headless_platform(std::shared_ptr<const PlatformServices> services) {
  // Each call of the factory builds a fresh backend.
  return Platform{[] { return std::make_unique<HeadlessBackend>(); }, std::move(services)};
}

}  // namespace testing
}  // namespace weft
