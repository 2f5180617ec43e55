// The notification facility: desktop notifications through the platform's notification server.
// Permission is the server's presence: granted while one runs, denied while none does. What the
// desktop has no notion of (channels, scheduled notifications) is refused as not supported.
#include <memory>

#include "not_supported.h"
#include "notification_center.h"
#include "option_reader.h"
#include "page_script_template.h"
#include "weft/facilities.h"
#include "weft_facility_js.h"

namespace weft::facilities {
namespace {

using Center = std::shared_ptr<NotificationCenter>;

// A missing or null id reads as 0, and since a page's own 0 is refused below, 0 here means that no
// id was given.
Result<std::int32_t> notification_id(const OptionReader& options) {
  Result<std::optional<std::int64_t>> id = options.integer("id");
  if (!id) return id.error();
  if (!*id) return 0;
  // For example, 2147483648 or -1 fails, while 7 passes as the int32 7; the upper check keeps the
  // cast below from narrowing.
  if (**id <= 0 || **id > INT32_MAX) return options.invalid("id", "is not a number from 1 to 2147483647");
  return static_cast<std::int32_t>(**id);
}

// {"title", "body", "icon", "sound", "id", "actionTypeId", "extra", "schedule"}; a title is needed.
Result<PageNotification> page_notification(const Invocation& call, const Json* options_value) {
  // Reached when the call has no "options" argument, or when it is null.
  if (options_value == nullptr) return make_error("notify: no notification options given");
  Result<OptionReader> options = OptionReader::read(
      options_value, "notification", {"id", "title", "body", "icon", "sound", "actionTypeId", "extra", "schedule"});
  if (!options) return options.error();
  // Scheduling is refused before any other field is checked, so a scheduled notification fails as
  // not supported even when its other options are wrong.
  if (options->value("schedule") != nullptr) return not_supported(call.app().services(), "scheduling a notification");
  PageNotification notification;
  Result<std::int32_t> id = notification_id(*options);
  if (!id) return id.error();
  notification.id = *id;
  Result<std::optional<std::string>> title = options->text("title");
  if (!title) return title.error();
  // A title that is present but empty is refused just as a missing one is.
  if (!*title || (*title)->empty()) return make_error("notify: a notification needs a title");
  Result<std::optional<std::string>> body = options->text("body");
  if (!body) return body.error();
  Result<std::optional<std::string>> icon = options->text("icon");
  if (!icon) return icon.error();
  Result<std::optional<std::string>> sound = options->text("sound");
  if (!sound) return sound.error();
  Result<std::optional<std::string>> action_type = options->text("actionTypeId");
  if (!action_type) return action_type.error();
  // "extra" is checked only for being an object; it is kept through the description below, not
  // shown.
  if (const Json* extra = options->value("extra"); extra != nullptr && !extra->is_object()) {
    return options->invalid("extra", "is not an object");
  }
  // The page's options are kept as given, so active() can answer them back to the page.
  notification.description = *options_value;
  notification.shown.app_name = call.app().context().package_info.name;
  notification.shown.title = std::move(**title);
  notification.shown.body = body->value_or("");
  notification.shown.icon = icon->value_or("");
  // Unlike body and icon, which default to empty text, sound stays optional, so "none given" can
  // be told apart from an empty sound.
  notification.shown.sound = std::move(*sound);
  notification.action_type = action_type->value_or("");
  return notification;
}

const Json* argument(const Invocation& call, std::string_view key) {
  const auto found = call.args().find(key);
  // A null argument counts as absent, just as a missing key does.
  return found == call.args().end() || found->is_null() ? nullptr : &*found;
}

void notify(const Center& center, Invocation& call) {
  Result<PageNotification> notification = page_notification(call, argument(call, "options"));
  if (!notification) return call.reject(notification.error().message);
  // show answers the id that is used, which matters when the page gave none.
  Result<std::int32_t> id = center->show(std::move(*notification));
  if (!id) return call.reject(id.error().message);
  call.resolve(*id);
}

// Every notification is checked before the first is shown, so bad input shows none.
void batch(const Center& center, Invocation& call) {
  const Json* list = argument(call, "notifications");
  // The list is required; a missing list or a non-list value is rejected before any notification
  // is read.
  if (list == nullptr || !list->is_array()) return call.reject(call.invalid_argument("notifications", "expected a list of notifications").message);
  std::vector<PageNotification> notifications;
  for (const Json& options : *list) {
    Result<PageNotification> notification = page_notification(call, &options);
    if (!notification) return call.reject(notification.error().message);
    notifications.push_back(std::move(*notification));
  }
  Json ids = Json::array();
  for (PageNotification& notification : notifications) {
    Result<std::int32_t> id = center->show(std::move(notification));
    // If a show fails partway, those already shown stay on screen and the page gets only the
    // error.
    if (!id) return call.reject(id.error().message);
    ids.push_back(*id);
  }
  call.resolve(std::move(ids));
}

void permission_state(const Center& center, Invocation& call) {
  // Whether a server can be reached decides the answer, so asking again also retries the
  // connection; request_permission and check_permissions answer the same way.
  call.resolve(center->ensure_server() ? "granted" : "denied");
}

void is_permission_granted(const Center& center, Invocation& call) { call.resolve(center->ensure_server().ok()); }

void get_active(const Center& center, Invocation& call) { call.resolve(center->active()); }

// {"notifications": [ids or {"id"}]}; all of them when none are named.
Result<std::optional<std::vector<std::int32_t>>> named_ids(const Invocation& call) {
  const Json* list = argument(call, "notifications");
  // No list means every active notification, which remove receives as an empty optional.
  if (list == nullptr) return std::optional<std::vector<std::int32_t>>();
  const Error wrong = call.invalid_argument("notifications", "expected a list of notification ids");
  if (!list->is_array()) return wrong;
  std::vector<std::int32_t> ids;
  for (const Json& item : *list) {
    // Items may be bare ids or objects with an "id", so [3, {"id": 4}] gives {3, 4}.
    const Json* id = item.is_object() && item.contains("id") ? &item.at("id") : &item;
    if (!id->is_number_integer()) return wrong;
    ids.push_back(id->get<std::int32_t>());
  }
  return std::optional<std::vector<std::int32_t>>(std::move(ids));
}

void remove_active(const Center& center, Invocation& call) {
  Result<std::optional<std::vector<std::int32_t>>> ids = named_ids(call);
  if (!ids) return call.reject(ids.error().message);
  // Ids that are not active are passed over by remove, so only a failure from the center itself
  // rejects the call.
  if (Status removed = center->remove(*ids); !removed) return call.reject(removed.error().message);
  call.resolve(nullptr);
}

// Notifications are shown at once on the desktop, so none is ever pending.
void get_pending(Invocation& call) { call.resolve(Json::array()); }

// The ids are checked only for their form; with nothing ever pending, there is nothing to cancel.
void cancel(Invocation& call) {
  Result<std::optional<std::vector<std::int32_t>>> ids = named_ids(call);
  if (!ids) return call.reject(ids.error().message);
  call.resolve(nullptr);
}

// {"types": [{"id", "actions": [{"id", "title"}]}]}
Result<std::map<std::string, ActionList>> action_types(const Invocation& call) {
  const Json* list = argument(call, "types");
  // The list is required; a missing or non-list "types" is rejected.
  if (list == nullptr || !list->is_array()) return call.invalid_argument("types", "expected a list of action types");
  std::map<std::string, ActionList> types;
  for (const Json& type_value : *list) {
    Result<OptionReader> type = OptionReader::read(&type_value, "action type", {"id", "actions"});
    if (!type) return type.error();
    Result<std::optional<std::string>> id = type->text("id");
    if (!id) return id.error();
    // Every type must have a non-empty id, because the id is its key in the map.
    if (!*id || (*id)->empty()) return make_error("action type options: an action type needs an id");
    const Json* actions = type->value("actions");
    // "actions" is required for each type, though it may be an empty list.
    if (actions == nullptr || !actions->is_array()) return type->invalid("actions", "is not a list of actions");
    ActionList list_of_type;
    for (const Json& action_value : *actions) {
      Result<OptionReader> action = OptionReader::read(&action_value, "action", {"id", "title"});
      if (!action) return action.error();
      Result<std::optional<std::string>> action_id = action->text("id");
      if (!action_id) return action_id.error();
      Result<std::optional<std::string>> title = action->text("title");
      if (!title) return title.error();
      // An action's title may be empty text, but its id may not.
      if (!*action_id || (*action_id)->empty() || !*title) return make_error("action options: an action needs an id and a title");
      list_of_type.emplace_back(std::move(**action_id), std::move(**title));
    }
    // A type id given twice keeps only the last list of actions.
    types[std::move(**id)] = std::move(list_of_type);
  }
  return types;
}

void register_action_types(const Center& center, Invocation& call) {
  Result<std::map<std::string, ActionList>> types = action_types(call);
  if (!types) return call.reject(types.error().message);
  center->set_action_types(std::move(*types));
  call.resolve(nullptr);
}

// {"event": "actionPerformed" | "closed", "handler": callback}; answers the listener's resource
// id, which the page closes to stop listening.
void register_listener(const Center& center, Invocation& call) {
  Result<std::string> event = call.text_argument("event");
  if (!event) return call.reject(event.error().message);
  // Only these two events are accepted; anything else is rejected before the handler is read.
  if (*event != "actionPerformed" && *event != "closed") {
    return call.reject(call.invalid_argument("event", "expected \"actionPerformed\" or \"closed\"").message);
  }
  Result<PageCallback> handler = page_callback_argument(call, "handler");
  if (!handler) return call.reject(handler.error().message);
  // The listener is shared: the center keeps a weak reference, and the web view owns it as a
  // resource, so closing that resource or dropping the page ends it.
  auto listener = std::make_shared<NotificationListener>(call.app(), std::move(*event), std::move(*handler));
  center->add_listener(listener);
  call.resolve(call.webview().add_resource(listener));
}

FacilityCommand unsupported(std::string what) {
  // The text is moved into the command, so each unsupported command carries its own name for the
  // error.
  return [what = std::move(what)](Invocation& call) {
    call.reject(not_supported(call.app().services(), what).message);
  };
}

}  // namespace

Facility notification(const PlatformServices& services) {
  // The platform name becomes a JSON string that replaces the quoted placeholder in the page
  // script.
  const Json platform(std::string(services.platform_name()));
  Facility facility{"notification",
                    fill_page_script(facility_js::notification_platform, "\"@WEFT_PLATFORM@\"", platform), {}, {}};
  auto center = std::make_shared<NotificationCenter>(services);
  // One center serves the whole facility; setup also hands it to the app as managed state.
  facility.setup = [center](const AppHandle& app, const Json&) -> Status {
    app.manage_state(center);
    return {};
  };
  // Binds the shared center to a command of the form (center, call), giving the plain
  // FacilityCommand form.
  const auto with_center = [center](void (*command)(const Center&, Invocation&)) {
    return [center, command](Invocation& call) { command(center, call); };
  };
  // "notify" and "show" are the same command, as are the three permission commands; pending and
  // cancel need no center.
  facility.commands = {
      {"notify", with_center(notify)},
      {"show", with_center(notify)},
      {"batch", with_center(batch)},
      {"is_permission_granted", with_center(is_permission_granted)},
      {"permission_state", with_center(permission_state)},
      {"request_permission", with_center(permission_state)},
      {"check_permissions", with_center(permission_state)},
      {"get_active", with_center(get_active)},
      {"remove_active", with_center(remove_active)},
      {"get_pending", get_pending},
      {"cancel", cancel},
      {"register_action_types", with_center(register_action_types)},
      {"register_listener", with_center(register_listener)},
      {"create_channel", unsupported("create_channel")},
      {"delete_channel", unsupported("delete_channel")},
      {"list_channels", unsupported("list_channels")},
  };
  // The channel commands reject every call, since the desktop has no channels.
  return facility;
}

}  // namespace weft::facilities
