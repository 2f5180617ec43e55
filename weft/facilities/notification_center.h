// What the notification facility keeps for the run: the connection to the desktop's
// notification server (made when first needed, tried again while there is none), the shown
// notifications by the page's ids, the registered action types and the pages' listeners.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "page_callback.h"
#include "weft/app.h"
#include "weft/desktop_notifications.h"

namespace weft::facilities {

// A page's listener for "actionPerformed" or "closed"; a resource of its web view, so it goes
// with the page.
struct NotificationListener final : Resource {
  NotificationListener(AppHandle app, std::string event, PageCallback callback)
      : app(std::move(app)), event(std::move(event)), callback(std::move(callback)) {}
  AppHandle app;
  std::string event;
  PageCallback callback;
};

// A notification as the page described it, with the page's id.
struct PageNotification {
  std::int32_t id = 0;
  Json description;  // the page's options, its "id" filled in
  DesktopNotification shown;
  std::string action_type;
};

using ActionList = std::vector<std::pair<std::string, std::string>>;

class NotificationCenter {
 public:
  explicit NotificationCenter(const PlatformServices& services) : services_(services) {}
  // Ends the connection first, so no report arrives while the rest goes.
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Connects when not yet connected; the error says why there is no server.
  Status ensure_server();
  // Shows it (in place of an active one of the same id) and answers the page's id.
  Result<std::int32_t> show(PageNotification notification);
  // The page's descriptions of the notifications still on screen, by id.
  std::vector<Json> active() const;
  // Closes these (all when nothing is named); ids not active are passed over.
  Status remove(const std::optional<std::vector<std::int32_t>>& ids);

  void set_action_types(std::map<std::string, ActionList> types);
  void add_listener(const std::shared_ptr<NotificationListener>& listener);

 private:
  void on_signal(const NotificationSignal& signal);
  std::int32_t next_free_id() const;

  const PlatformServices& services_;
  mutable std::mutex mutex_;
  std::unique_ptr<NotificationServer> server_;
  std::map<std::int32_t, std::pair<std::uint32_t, PageNotification>> active_;  // page id: server id, notification
  std::map<std::string, ActionList> action_types_;
  std::vector<std::weak_ptr<NotificationListener>> listeners_;
};

}  // namespace weft::facilities
