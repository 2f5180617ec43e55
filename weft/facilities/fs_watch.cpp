#include "fs_watch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app_core.h"
#include "event_bus.h"
#include "fs_arguments.h"
#include "weft/folder_watcher.h"

namespace weft::facilities::fs_detail {
namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A day: far beyond any debounce a page means, and small enough for the clock's arithmetic.
constexpr std::uint64_t max_delay_ms = 24ull * 60 * 60 * 1000;

std::string_view kind_name(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::creation:
      return "create";
    case ChangeKind::removal:
      return "remove";
    case ChangeKind::modification:
      return "modify";
    case ChangeKind::rename_from:
      return "rename-from";
    case ChangeKind::rename_to:
      return "rename-to";
  }
  return "modify";
}

// What the watcher's thread and the debouncer share; it outlives both.
class WatchState : public std::enable_shared_from_this<WatchState> {
 public:
  WatchState(AppHandle app, WebviewHandle webview, std::uint64_t callback, std::vector<stdfs::path> roots, bool recursive,
             std::optional<std::chrono::milliseconds> delay)
      : app_(std::move(app)), webview_(std::move(webview)), callback_(callback), roots_(std::move(roots)),
        recursive_(recursive), delay_(delay) {}

  void on_notification(const FolderNotification& notification) {
    if (const auto* error = std::get_if<WatcherError>(&notification)) {
      return deliver({Json{{"kind", "error"}, {"message", error->message}, {"paths", texts(error->paths)}}});
    }
    const auto& change = std::get<FolderChange>(notification);
    std::vector<stdfs::path> paths;
    for (const stdfs::path& path : change.paths) {
      if (wanted(path)) paths.push_back(path);
    }
    if (paths.empty()) return;
    if (!delay_) return deliver({Json{{"kind", kind_name(change.kind)}, {"paths", texts(paths)}}});
    std::lock_guard lock(mutex_);
    for (stdfs::path& path : paths) gathered_[std::move(path)] = change.kind;
    last_change_ = Clock::now();
    wake_.notify_all();
  }

  // The debouncer's loop: delivers what was gathered once no change came for the delay.
  void debounce() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (gathered_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const Clock::time_point due = last_change_ + *delay_;
      if (Clock::now() < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      std::map<ChangeKind, std::vector<stdfs::path>> by_kind;
      for (auto& [path, kind] : gathered_) by_kind[kind].push_back(path);
      gathered_.clear();
      lock.unlock();
      std::vector<Json> events;
      for (const auto& [kind, paths] : by_kind) events.push_back(Json{{"kind", kind_name(kind)}, {"paths", texts(paths)}});
      deliver(events);
      lock.lock();
    }
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }

 private:
  // Below a watched path at any depth when recursive, else the path itself or a direct entry;
  // and always inside the fs scope.
  bool wanted(const stdfs::path& path) const {
    const bool near = std::any_of(roots_.begin(), roots_.end(), [&](const stdfs::path& root) {
      if (recursive_) return true;
      return path == root || path.parent_path() == root;
    });
    const FsScope* scope = fs_scope(app_);
    return near && scope != nullptr && scope->admits(path.lexically_normal(), FsAccess::read);
  }

  Json texts(const std::vector<stdfs::path>& paths) const {
    Json list = Json::array();
    for (const stdfs::path& path : paths) list.push_back(app_.services().path_to_text(path));
    return list;
  }

  // Events reach the page in the order they came, each once. A burst of them reaches it in one
  // script: events join the batch that waits for the main thread, and a new batch is started only
  // once that one has been taken.
  void deliver(const std::vector<Json>& events) {
    if (events.empty()) return;
    std::shared_ptr<std::vector<std::string>> started;
    {
      std::lock_guard lock(outbox_mutex_);
      if (!outbox_) started = outbox_ = std::make_shared<std::vector<std::string>>();
      for (const Json& event : events) outbox_->push_back(event.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    if (!started) return;
    const Status posted = app_.run_on_main_thread([self = shared_from_this()] { self->send_batch(); });
    // With the loop ended no page hears anything more; the next event starts afresh.
    if (!posted) {
      std::lock_guard lock(outbox_mutex_);
      outbox_.reset();
    }
  }

  // On the main thread already, so the script goes straight to the web view.
  void send_batch() {
    std::shared_ptr<std::vector<std::string>> batch;
    {
      std::lock_guard lock(outbox_mutex_);
      batch = std::exchange(outbox_, nullptr);
    }
    if (!batch) return;
    std::string script(detail::page_list_script_prefix);
    for (const std::string& event : *batch) script += event + ",";
    script.pop_back();
    script += detail::page_list_script_suffix("window.__WEFT_INTERNALS__.runCallback(" + std::to_string(callback_) + ",d)");
    (void)detail::core_of(app_).backend().eval(webview_.label(), script);
  }

  const AppHandle app_;
  const WebviewHandle webview_;
  const std::uint64_t callback_;
  const std::vector<stdfs::path> roots_;
  const bool recursive_;
  const std::optional<std::chrono::milliseconds> delay_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<stdfs::path, ChangeKind> gathered_;
  Clock::time_point last_change_;
  bool stopping_ = false;

  std::mutex outbox_mutex_;
  std::shared_ptr<std::vector<std::string>> outbox_;
};

class WatchResource final : public Resource {
 public:
  WatchResource(std::shared_ptr<WatchState> state, FolderWatcher watcher, bool debounced)
      : state_(std::move(state)), watcher_(std::move(watcher)) {
    if (debounced) debouncer_ = std::thread([state = state_] { state->debounce(); });
  }
  ~WatchResource() override {
    state_->stop();
    if (debouncer_.joinable()) debouncer_.join();
  }

 private:
  std::shared_ptr<WatchState> state_;
  FolderWatcher watcher_;
  std::thread debouncer_;
};

void start_watch(Invocation& call) {
  Result<Options> options = Options::read(call, {"baseDir", "recursive", "delayMs"});
  if (!options) return call.answer(options.error());
  Result<bool> recursive = options->flag("recursive", false);
  if (!recursive) return call.answer(recursive.error());
  Result<std::optional<BaseDirectory>> base = options->base_directory("baseDir");
  if (!base) return call.answer(base.error());
  std::optional<std::chrono::milliseconds> delay;
  if (const auto found = call.args().find("options"); found != call.args().end() && found->is_object()) {
    if (const auto ms = found->find("delayMs"); ms != found->end() && !ms->is_null()) {
      if (!ms->is_number_unsigned() || ms->get<std::uint64_t>() > max_delay_ms) {
        return call.answer(call.invalid_argument("options", "`delayMs` must be a whole number of milliseconds"));
      }
      delay = std::chrono::milliseconds(ms->get<std::uint64_t>());
    }
  }
  Result<std::uint64_t> callback = count_argument(call, "onEvent", std::numeric_limits<std::uint32_t>::max());
  if (!callback) return call.answer(callback.error());
  Result<Json> listed = call.json_argument("paths");
  if (!listed) return call.answer(listed.error());
  if (!listed->is_array() || listed->empty()) return call.answer(call.invalid_argument("paths", "expected a list of paths"));

  // Every path is checked, and resolved within its folder, before anything is watched.
  std::vector<stdfs::path> roots;
  for (std::size_t i = 0; i < listed->size(); ++i) {
    const std::string key = "paths[" + std::to_string(i) + "]";
    if (!(*listed)[i].is_string()) return call.answer(call.invalid_argument(key, "expected a path"));
    Result<stdfs::path> path = page_path_text(call, key, (*listed)[i].get_ref<const std::string&>(), *base);
    if (!path) return call.answer(path.error());
    Result<FsScopeMatch> at = check_scope(call, *path, FsAccess::read);
    if (!at) return call.answer(at.error());
    // The watcher takes a path, so it is given where the checked path really leads, and that is
    // checked in turn: a link within the scope cannot carry the watch to a part it refuses.
    Result<stdfs::path> located = call.app().services().file_system().real_location(*at);
    if (!located) return call.answer(failure("watch", *path, located.error()));
    Result<FsScopeMatch> real = check_scope(call, *located, FsAccess::read);
    if (!real) return call.answer(make_error("forbidden path: " + path->string() + ": it leads to " + located->string()));
    roots.push_back(std::move(*located));
  }

  auto state = std::make_shared<WatchState>(call.app(), call.webview(), *callback, roots, *recursive, delay);
  Result<FolderWatcher> watcher = call.app().services().create_folder_watcher(
      [state](const FolderNotification& notification) { state->on_notification(notification); });
  if (!watcher) return call.answer(failure("watch", roots.front(), watcher.error()));
  for (const stdfs::path& root : roots) {
    Status watching = watcher->watch(root);
    if (!watching) return call.answer(failure("watch", root, watching.error()));
  }
  const ResourceId id =
      call.webview().add_resource(std::make_shared<WatchResource>(state, std::move(*watcher), delay.has_value()));
  call.resolve(id);
}

}  // namespace

void watch(Invocation& call) {
  auto moved = std::make_shared<Invocation>(std::move(call));
  const AppHandle app = moved->app();
  app.spawn([moved] { start_watch(*moved); });
}

void unwatch(Invocation& call) {
  Result<std::uint64_t> id = count_argument(call, "rid", std::numeric_limits<ResourceId>::max());
  if (!id) return call.answer(id.error());
  // Only a watch is ended here; another kind of resource is refused, not closed.
  Result<std::shared_ptr<WatchResource>> found = call.webview().resource<WatchResource>(static_cast<ResourceId>(*id));
  if (!found) return call.answer(found.error());
  found->reset();
  Status closed = call.webview().close_resource(static_cast<ResourceId>(*id));
  if (!closed) return call.answer(closed.error());
  call.resolve(nullptr);
}

}  // namespace weft::facilities::fs_detail
