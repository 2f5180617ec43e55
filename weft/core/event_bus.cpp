/*
 * Keeps two listener lists under one mutex: in-process callbacks, which notify runs on the
 * emitting thread, and page listeners, which page_deliveries turns into one script per web view.
 * Ids for both lists come from the same atomic counter, so they never overlap. notify and clear
 * take listeners out under the lock and call or destroy them after it is released.
 */
#include "event_bus.h"

#include <algorithm>

namespace weft::detail {

// Closes the array that page_list_script_prefix opens and calls `call` on each item. An item that
// throws has its error rethrown from a timer, so it is reported without stopping the loop over the
// remaining items.
std::string page_list_script_suffix(std::string_view call) {
  return "].forEach(function(d){try{" + std::string(call) + "}catch(e){setTimeout(function(){throw e})}});";
}

namespace {

// A listener hears an event with its name when the target is everyone, or when the target label
// equals its web view label or its window label.
bool reaches(const PageListener& listener, std::string_view event, const EventTarget& target) {
  if (listener.event != event) return false;
  return target.any || target.label == listener.webview_label || target.label == listener.window_label;
}

// {"event":…,"id":…,"handler":…,"payload":…} around the payload's text, which is not parsed again.
void append_delivery(std::string& script, const std::string& event_json, const PageListener& listener,
                     const std::string& payload) {
  script += R"({"event":)";
  script += event_json;
  script += R"(,"id":)";
  script += std::to_string(listener.id);
  script += R"(,"handler":)";
  script += std::to_string(listener.handler);
  script += R"(,"payload":)";
  script += payload;
  script += '}';
}

}  // namespace

ListenerId EventBus::listen(std::string event, EventListener listener) {
  const ListenerId id = next_id_++;
  std::lock_guard lock(mutex_);
  // The callback is held by a shared_ptr, so notify's copies keep it alive even if it is
  // unlistened while it runs.
  listeners_.push_back({id, std::move(event), std::make_shared<const EventListener>(std::move(listener))});
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
}

void EventBus::notify(std::string_view event, const std::string& payload_text) const {
  std::vector<Listener> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Listener& listener : listeners_) {
      // The listeners are copied under the lock and called after it is released, so a listener
      // that listens, unlistens or emits does not deadlock on mutex_.
      if (listener.event == event) matching.push_back(listener);
    }
  }
  for (const Listener& listener : matching) {
    (*listener.call)(Event{listener.id, std::string(event), payload_text});
  }
}

ListenerId EventBus::listen_page(std::string event, std::string window_label, std::string webview_label,
                                 std::uint64_t handler) {
  const ListenerId id = next_id_++;
  std::lock_guard lock(mutex_);
  page_listeners_.push_back({id, std::move(event), std::move(window_label), std::move(webview_label), handler});
  return id;
}

void EventBus::unlisten_page(std::string_view webview_label, ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(page_listeners_, [&](const PageListener& listener) {
    // Both the id and the web view label must match, so an id that was registered for another web
    // view is left in place.
    return listener.id == id && listener.webview_label == webview_label;
  });
}

void EventBus::forget_page(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(page_listeners_,
                [&](const PageListener& listener) { return listener.webview_label == webview_label; });
}

std::vector<PageListener> EventBus::page_listeners(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<PageListener> found;
  for (const PageListener& listener : page_listeners_) {
    if (listener.event == event) found.push_back(listener);
  }
  return found;
}

Audience EventBus::audience(std::string_view event, const EventTarget& target) const {
  std::lock_guard lock(mutex_);
  Audience audience;
  // In-process listeners count only when the event targets everyone; any labelled target leaves
  // in_process false.
  audience.in_process = target.any && std::any_of(listeners_.begin(), listeners_.end(),
                                                  [&](const Listener& listener) { return listener.event == event; });
  audience.pages = std::any_of(page_listeners_.begin(), page_listeners_.end(),
                               [&](const PageListener& listener) { return reaches(listener, event, target); });
  return audience;
}

std::vector<PageDelivery> EventBus::page_deliveries(const std::vector<OutgoingEvent>& events) const {
  std::vector<PageDelivery> deliveries;
  std::lock_guard lock(mutex_);
  for (const OutgoingEvent& event : events) {
    // The name is serialised once per event. Invalid UTF-8 is replaced rather than thrown on.
    const std::string event_json = Json(event.name).dump(-1, ' ', false, Json::error_handler_t::replace);
    for (const PageListener& listener : page_listeners_) {
      if (!reaches(listener, event.name, event.target)) continue;
      // The linear search keeps the web views in the order they first appear. For example, event A
      // sent to views x and y, then event B sent to x, gives x the list [A,B] and y the list [A].
      auto delivery = std::find_if(deliveries.begin(), deliveries.end(), [&](const PageDelivery& d) {
        return d.webview_label == listener.webview_label;
      });
      if (delivery == deliveries.end()) {
        delivery = deliveries.insert(deliveries.end(), {listener.webview_label, std::string(page_list_script_prefix)});
      } else {
        delivery->script += ',';
      }
      append_delivery(delivery->script, event_json, listener, *event.payload);
    }
  }
  static const std::string suffix = page_list_script_suffix(page_events_call);
  for (PageDelivery& delivery : deliveries) delivery.script += suffix;
  return deliveries;
}

void EventBus::clear() {
  std::vector<Listener> released;
  {
    std::lock_guard lock(mutex_);
    // The listeners are moved out and destroyed only after the lock is released, so a callback's
    // destructor may use the bus.
    released.swap(listeners_);
    page_listeners_.clear();
  }
}

}  // namespace weft::detail
