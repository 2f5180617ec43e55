/*
 * Turns page calls into operations on the application's event system. listen and unlisten add or
 * drop a page handler in the core's event registry, emit sends to every listener, and emit_to
 * sends to a single target. Each command checks its arguments first and rejects the call with the
 * first argument error. Otherwise it answers with a listener id, with null, or with the send's own
 * failure.
 */
#include "app_core.h"
#include "core_facility_parts.h"
#include "event_name_rule.h"

namespace weft::facilities {
namespace {

// The name is only checked when the text argument was read. A missing or non-text argument falls
// through carrying its own error.
Result<std::string> event_name(const Invocation& call) {
  Result<std::string> name = call.text_argument("event");
  if (name && !detail::is_valid_event_name(*name, call.app().services())) {
    return call.invalid_argument("event", "only letters, digits, `-`, `/`, `:` and `_` are allowed in an event name");
  }
  return name;
}

// Only a non-negative integer JSON number passes, so -1, 1.5 and "7" are all refused.
Result<std::uint64_t> whole_number(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_number_unsigned()) return call.invalid_argument(key, "expected a whole number");
  return value->get<std::uint64_t>();
}

// A label ("main"), or {"kind": "Any"} / {"kind": <kind>, "label": <label>}.
Result<detail::EventTarget> event_target(const Invocation& call) {
  Result<Json> target = call.json_argument("target");
  if (!target) return target.error();
  if (target->is_string()) return detail::EventTarget{false, target->get<std::string>()};
  if (target->is_object()) {
    const auto kind = target->find("kind");
    // An object whose kind is "Any" gives a default-built target. Any other object is read only
    // for a string label, so its kind is ignored.
    if (kind != target->end() && *kind == "Any") return detail::EventTarget{};
    const auto label = target->find("label");
    if (label != target->end() && label->is_string()) return detail::EventTarget{false, label->get<std::string>()};
  }
  return call.invalid_argument("target", "expected a label or {\"kind\", \"label\"}");
}

void listen(Invocation& call) {
  Result<std::string> event = event_name(call);
  if (!event) return call.reject(event.error().message);
  Result<std::uint64_t> handler = whole_number(call, "handler");
  if (!handler) return call.reject(handler.error().message);
  const WebviewHandle& webview = call.webview();
  // The listener is keyed by the calling window's label, the calling web view's label and the
  // page's handler number. The id returned here is what unlisten takes.
  const ListenerId id = detail::core_of(call.app()).events().listen_page(std::move(*event), webview.window().label(),
                                                                         webview.label(), *handler);
  call.resolve(id);
}

void unlisten(Invocation& call) {
  Result<std::uint64_t> id = whole_number(call, "eventId");
  if (!id) return call.reject(id.error().message);
  // The removal is made under the calling web view's label, and the call resolves null whatever
  // the id.
  detail::core_of(call.app()).events().unlisten_page(call.webview().label(), static_cast<ListenerId>(*id));
  call.resolve(nullptr);
}

Json payload_of(const Invocation& call) {
  const auto found = call.args().find("payload");
  // A missing payload is sent as JSON null.
  return found == call.args().end() ? Json() : *found;
}

void emit(Invocation& call) {
  Result<std::string> event = event_name(call);
  if (!event) return call.reject(event.error().message);
  Status emitted = call.app().emit_to_all(*event, payload_of(call));
  if (!emitted) return call.reject(emitted.error().message);
  call.resolve(nullptr);
}

void emit_to(Invocation& call) {
  // The target is read before the event name, so a call with both wrong reports the target.
  Result<detail::EventTarget> target = event_target(call);
  if (!target) return call.reject(target.error().message);
  Result<std::string> event = event_name(call);
  if (!event) return call.reject(event.error().message);
  Status emitted = detail::core_of(call.app()).emit(*event, payload_of(call), *target);
  if (!emitted) return call.reject(emitted.error().message);
  call.resolve(nullptr);
}

}  // namespace

Facility event_facility() {
  Facility facility{"event", {}, {}, {}};
  facility.commands = {{"listen", listen}, {"unlisten", unlisten}, {"emit", emit}, {"emit_to", emit_to}};
  return facility;
}

}  // namespace weft::facilities
