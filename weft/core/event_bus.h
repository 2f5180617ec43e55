// The event bus: in-process listeners, called on the emitting thread, and the listeners pages
// registered through the event facility, reached by a script in their web view.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "weft/app.h"
#include "weft/json.h"

namespace weft::detail {

// Whom an event is for: every listener, or the pages of one window or web view label.
struct EventTarget {
  bool any = true;
  std::string label;
};

struct PageListener {
  ListenerId id;
  std::string event;
  std::string window_label;
  std::string webview_label;
  std::uint64_t handler;  // the page's callback id
};

struct PageDelivery {
  std::string webview_label;
  std::string script;
};

// The script that hands one event to one page listener; the bridge script defines the function.
inline constexpr std::string_view page_event_script_prefix =
    "window.__WEFT_INTERNALS__&&window.__WEFT_INTERNALS__.deliverEvent(";
std::string page_event_script(const PageListener& listener, const Json& payload);

class EventBus {
 public:
  // In-process listeners; thread-safe. A listener may listen, unlisten or emit while it runs.
  ListenerId listen(std::string event, EventListener listener);
  void unlisten(ListenerId id);
  void notify(std::string_view event, const std::string& payload_text) const;

  // Page listeners; main thread only.
  ListenerId listen_page(std::string event, std::string window_label, std::string webview_label,
                         std::uint64_t handler);
  void unlisten_page(std::string_view webview_label, ListenerId id);
  void forget_page(std::string_view webview_label);
  std::vector<PageDelivery> page_deliveries(std::string_view event, const Json& payload,
                                            const EventTarget& target) const;

  void clear();

 private:
  struct Listener {
    ListenerId id;
    std::string event;
    std::shared_ptr<const EventListener> call;
  };
  std::atomic<ListenerId> next_id_{1};
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<PageListener> page_listeners_;
};

}  // namespace weft::detail
