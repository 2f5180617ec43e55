/*
 * Keeps the notifications the page has shown and passes the notification server's signals to its
 * listeners. The server connection is opened on the first show and ended by the destructor.
 * active_ maps each page id to the server's id and the notification. show, active, remove,
 * set_action_types and add_listener all work under mutex_. on_signal runs on the connection's
 * thread: it finds the notification by server id, builds a payload, and calls the matching
 * listeners only after releasing the lock.
 */
#include "notification_center.h"

#include <algorithm>

namespace weft::facilities {
namespace {

// Only the three listed reasons have names; any other value is reported as "undefined".
std::string close_reason(std::uint32_t reason) {
  switch (reason) {
    case 1: return "expired";
    case 2: return "dismissed";
    case 3: return "closed";
    default: return "undefined";
  }
}

}  // namespace

// The server is moved out under the lock, so no other method sees it while it is ending.
NotificationCenter::~NotificationCenter() {
  std::unique_ptr<NotificationServer> server;
  {
    std::lock_guard lock(mutex_);
    server = std::move(server_);
  }
  // Joins the connection's thread, which may be waiting for the lock just given up.
  server.reset();
}

// Repeated calls reuse the connection; a failed connect leaves server_ empty, so the next show
// tries again.
Status NotificationCenter::ensure_server() {
  std::lock_guard lock(mutex_);
  if (server_) return {};
  // The server outlives no report: it is ended before this object is.
  Result<std::unique_ptr<NotificationServer>> connected =
      services_.connect_notification_server([this](const NotificationSignal& signal) { on_signal(signal); });
  if (!connected) return connected.error();
  server_ = std::move(*connected);
  return {};
}

// The smallest positive id not in use: with ids 1, 2 and 4 active it returns 3.
std::int32_t NotificationCenter::next_free_id() const {
  std::int32_t id = 1;
  while (active_.contains(id)) ++id;
  return id;
}

Result<std::int32_t> NotificationCenter::show(PageNotification notification) {
  // Called before taking the lock because ensure_server takes the same lock itself.
  if (Status connected = ensure_server(); !connected) return connected.error();
  std::lock_guard lock(mutex_);
  if (notification.id == 0) notification.id = next_free_id();
  notification.description["id"] = notification.id;
  if (!notification.action_type.empty()) {
    const auto type = action_types_.find(notification.action_type);
    if (type == action_types_.end()) {
      return make_error("notify: no action type `" + notification.action_type + "` is registered");
    }
    notification.shown.actions = type->second;
  }
  const auto replaced = active_.find(notification.id);
  // Reusing an id that is still active asks the server to replace its notification instead of
  // adding another.
  notification.shown.replaces_id = replaced != active_.end() ? replaced->second.first : 0;
  Result<std::uint32_t> server_id = server_->notify(notification.shown);
  if (!server_id) return server_id.error();
  const std::int32_t id = notification.id;
  // Recorded only after the server accepted it, replacing any earlier entry with the same id.
  active_[id] = {*server_id, std::move(notification)};
  return id;
}

std::vector<Json> NotificationCenter::active() const {
  std::lock_guard lock(mutex_);
  std::vector<Json> descriptions;
  for (const auto& [id, entry] : active_) descriptions.push_back(entry.second.description);
  return descriptions;
}

// No ids means every active notification. Unknown ids are skipped; the first failed close returns
// at once, after the earlier ones were already erased.
Status NotificationCenter::remove(const std::optional<std::vector<std::int32_t>>& ids) {
  std::lock_guard lock(mutex_);
  std::vector<std::int32_t> closing;
  if (ids) {
    closing = *ids;
  } else {
    for (const auto& [id, entry] : active_) closing.push_back(id);
  }
  for (const std::int32_t id : closing) {
    const auto found = active_.find(id);
    if (found == active_.end() || !server_) continue;
    if (Status closed = server_->close(found->second.first); !closed) return closed;
    active_.erase(found);
  }
  return {};
}

void NotificationCenter::set_action_types(std::map<std::string, ActionList> types) {
  std::lock_guard lock(mutex_);
  // Merges into the registered types; a type with the same name is replaced.
  for (auto& [id, actions] : types) action_types_[id] = std::move(actions);
}

void NotificationCenter::add_listener(const std::shared_ptr<NotificationListener>& listener) {
  std::lock_guard lock(mutex_);
  // Listeners are held weakly, and expired ones are pruned on each add.
  std::erase_if(listeners_, [](const auto& held) { return held.expired(); });
  listeners_.push_back(listener);
}

// On the connection's thread. A notification closed by remove() is no longer active here, so
// the page hears of closings it did not ask for: by the user, or when it expired.
void NotificationCenter::on_signal(const NotificationSignal& signal) {
  const bool action = signal.kind == NotificationSignal::Kind::action_invoked;
  Json payload;
  std::vector<std::shared_ptr<NotificationListener>> listeners;
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(active_.begin(), active_.end(),
                                    [&](const auto& entry) { return entry.second.first == signal.id; });
    // Signals for notifications no longer active, such as those closed by remove(), are ignored.
    if (found == active_.end()) return;
    const Json notification = found->second.second.description;
    if (action) {
      payload = {{"actionId", signal.action}, {"notification", notification}};
    } else {
      payload = {{"reason", close_reason(signal.reason)}, {"notification", notification}};
      // Only a closing ends the notification; after an action it stays active.
      active_.erase(found);
    }
    for (const auto& held : listeners_) {
      std::shared_ptr<NotificationListener> listener = held.lock();
      if (listener && listener->event == (action ? "actionPerformed" : "closed")) listeners.push_back(listener);
    }
  }
  // Sent outside the lock, so a listener's callback can call back into this object without
  // blocking on mutex_.
  for (const auto& listener : listeners) listener->callback.send(listener->app, payload, listener);
}

}  // namespace weft::facilities
