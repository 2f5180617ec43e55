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

// An event on its way to the pages, its payload already JSON text: serialised once, however many
// listeners hear it.
struct OutgoingEvent {
  std::string name;
  EventTarget target;
  std::shared_ptr<const std::string> payload;
};

// One script for one web view, handing it every delivery of a batch of events in order.
struct PageDelivery {
  std::string webview_label;
  std::string script;
};

// A script that hands the page a list of JSON items, each to one call of a page function, in
// order: `call` is that call, a script expression of the item `d`. An item whose call throws does
// not keep the others from theirs: its error is reported on its own.
inline constexpr std::string_view page_list_script_prefix = "window.__WEFT_INTERNALS__&&[";
std::string page_list_script_suffix(std::string_view call);

// Events reach the page as such a list of deliveries, {event, id, handler, payload} each; the
// bridge script defines deliverEvent.
inline constexpr std::string_view page_events_call = "window.__WEFT_INTERNALS__.deliverEvent(d)";

// Who would hear an event now.
struct Audience {
  bool in_process = false;
  bool pages = false;
};

class EventBus {
 public:
  // In-process listeners; thread-safe. A listener may listen, unlisten or emit while it runs.
  ListenerId listen(std::string event, EventListener listener);
  void unlisten(ListenerId id);
  void notify(std::string_view event, const std::string& payload_text) const;

  // Page listeners are added and removed on the main thread; the others only read them.
  ListenerId listen_page(std::string event, std::string window_label, std::string webview_label,
                         std::uint64_t handler);
  void unlisten_page(std::string_view webview_label, ListenerId id);
  void forget_page(std::string_view webview_label);
  std::vector<PageListener> page_listeners(std::string_view event) const;

  // Any thread. In-process listeners count only for an event to every listener.
  Audience audience(std::string_view event, const EventTarget& target) const;
  // The scripts that deliver `events` to the page listeners they are for, one per web view that
  // has any, in the order the web views first appear.
  std::vector<PageDelivery> page_deliveries(const std::vector<OutgoingEvent>& events) const;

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
