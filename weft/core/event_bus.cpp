#include "event_bus.h"

#include <algorithm>

namespace weft::detail {

std::string page_event_script(const PageListener& listener, const Json& payload) {
  const Json delivery = {
      {"event", listener.event}, {"id", listener.id}, {"handler", listener.handler}, {"payload", payload}};
  std::string script(page_event_script_prefix);
  script += delivery.dump(-1, ' ', false, Json::error_handler_t::replace);
  script += ");";
  return script;
}

ListenerId EventBus::listen(std::string event, EventListener listener) {
  const ListenerId id = next_id_++;
  std::lock_guard lock(mutex_);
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
  page_listeners_.push_back({id, std::move(event), std::move(window_label), std::move(webview_label), handler});
  return id;
}

void EventBus::unlisten_page(std::string_view webview_label, ListenerId id) {
  std::erase_if(page_listeners_, [&](const PageListener& listener) {
    return listener.id == id && listener.webview_label == webview_label;
  });
}

void EventBus::forget_page(std::string_view webview_label) {
  std::erase_if(page_listeners_,
                [&](const PageListener& listener) { return listener.webview_label == webview_label; });
}

std::vector<PageDelivery> EventBus::page_deliveries(std::string_view event, const Json& payload,
                                                    const EventTarget& target) const {
  std::vector<PageDelivery> deliveries;
  for (const PageListener& listener : page_listeners_) {
    if (listener.event != event) continue;
    if (!target.any && target.label != listener.webview_label && target.label != listener.window_label) continue;
    deliveries.push_back({listener.webview_label, page_event_script(listener, payload)});
  }
  return deliveries;
}

void EventBus::clear() {
  std::vector<Listener> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(listeners_);
  }
  page_listeners_.clear();
}

}  // namespace weft::detail
