// The freedesktop notification service (org.freedesktop.Notifications) on the session bus,
// through GIO's D-Bus. Each server object has a connection of its own, so a test's private bus
// (named by DBUS_SESSION_BUS_ADDRESS when the connection is made) is the one used, and a thread
// of its own whose main context receives the server's signals: no display loop is needed.
#include <gio/gio.h>

#include <memory>
#include <thread>

#include "linux_services.h"
#include "session_bus.h"

namespace weft::linux_services {
namespace {

// One bus name, object path and interface serve every method call and the signal subscription.
constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface_name = "org.freedesktop.Notifications";
// A server that takes longer than this to answer is taken to be absent.
constexpr int call_timeout_ms = 5000;

// A linear scan over the few strings that GetCapabilities returned.
bool has(const std::vector<std::string>& capabilities, std::string_view capability) {
  for (const std::string& held : capabilities) {
    if (held == capability) return true;
  }
  return false;
}

// Decides between a file and a name for sounds and icons: "/usr/share/x.png" is a file, while
// "dialog-information" is a themed name.
bool is_absolute_path(std::string_view text) { return text.starts_with('/'); }

// Owns its connection, a private main context and loop run on thread_, and one signal subscription
// whose callback carries this. The destructor removes the subscription before tearing anything
// else down.
class DbusNotificationServer final : public NotificationServer {
 public:
  DbusNotificationServer(GDBusConnection* connection, std::vector<std::string> capabilities,
                         NotificationSignalHandler handler)
      : connection_(connection), capabilities_(std::move(capabilities)), handler_(std::move(handler)) {
    // A fresh context rather than the global default, so this object's signals are dispatched only
    // on its own thread.
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // Signals are dispatched in the main context that is the thread's default when subscribing.
    g_main_context_push_thread_default(context_);
    // Filters by sender, interface and object path with any member, so only the Notifications
    // object's signals arrive, and on_signal gets this as its user data.
    subscription_ = g_dbus_connection_signal_subscribe(connection_, service_name, interface_name, nullptr,
                                                       object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &DbusNotificationServer::on_signal, this, nullptr);
    // Popped at once, because the subscription has already taken the context and the calling
    // thread's default must be left as it was.
    g_main_context_pop_thread_default(context_);
    // The thread makes the context its own default and runs the loop, so deliver and the handler
    // run on this thread, never on the caller's.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }

  ~DbusNotificationServer() override {
    // Unsubscribing comes first, so no further signal is scheduled for an object that is being
    // torn down.
    g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    // The quit runs inside the loop: a quit from here could come before the thread has started
    // the loop, which would then run for ever.
    GSource* stop = g_idle_source_new();
    g_source_set_callback(
        stop, +[](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return gboolean(G_SOURCE_REMOVE);
        },
        loop_, nullptr);
    g_source_attach(stop, context_);
    g_source_unref(stop);
    // join waits until the idle source has quit the loop; only after that may the loop and context
    // be freed.
    thread_.join();
    // The connection is closed only once the thread has gone, so no callback can still be using
    // it.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  const std::vector<std::string>& capabilities() const override { return capabilities_; }

  Result<std::uint32_t> notify(const DesktopNotification& notification) override {
    GVariantBuilder actions;
    // Notify needs the actions array even when it is empty, so it is left empty when the server
    // lacks "actions"; each action adds two strings, its key and then its label.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (has(capabilities_, "actions")) {
      for (const auto& [key, label] : notification.actions) {
        g_variant_builder_add(&actions, "s", key.c_str());
        g_variant_builder_add(&actions, "s", label.c_str());
      }
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // A sound is sent only when the server lists "sound": "/tmp/ding.oga" goes as sound-file, and
    // "message-new-instant" goes as sound-name.
    if (notification.sound && has(capabilities_, "sound")) {
      const bool file = is_absolute_path(*notification.sound);
      g_variant_builder_add(&hints, "{sv}", file ? "sound-file" : "sound-name",
                            g_variant_new_string(notification.sound->c_str()));
    }
    std::string icon = notification.icon;
    if (is_absolute_path(icon)) {
      gchar* uri = g_filename_to_uri(icon.c_str(), nullptr, nullptr);
      if (uri != nullptr) icon = uri;
      g_free(uri);
    }
    // A server that reads markup would take the page's "<" as the start of a tag.
    std::string body = notification.body;
    if (has(capabilities_, "body-markup")) {
      // Turns "a<b" into "a&lt;b"; the -1 length means the text runs to its NUL.
      gchar* escaped = g_markup_escape_text(body.c_str(), -1);
      body = escaped;
      g_free(escaped);
    }
    // g_variant_new consumes the two builders. The final -1 leaves the expiry timeout to the
    // server, as the notification spec defines.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", notification.app_name.c_str(), notification.replaces_id, icon.c_str(),
                                         notification.title.c_str(), body.c_str(), &actions, &hints, -1);
    GError* error = nullptr;
    // Blocks the caller for up to call_timeout_ms. Naming the reply type (u) turns an ill-typed
    // answer into an error rather than a bad read.
    GVariant* reply = g_dbus_connection_call_sync(connection_, service_name, object_path, interface_name, "Notify",
                                                  parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                  call_timeout_ms, nullptr, &error);
    if (reply == nullptr) return make_error("notify: " + take_error_text(error));
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
  }

  Status close(std::uint32_t id) override {
    GError* error = nullptr;
    // CloseNotification returns no values, so no reply type is given and the empty reply is simply
    // released.
    GVariant* reply = g_dbus_connection_call_sync(connection_, service_name, object_path, interface_name,
                                                  "CloseNotification", g_variant_new("(u)", id), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
    if (reply == nullptr) return make_error("close notification " + std::to_string(id) + ": " + take_error_text(error));
    g_variant_unref(reply);
    return {};
  }

 private:
  // Runs on the object's thread. Sender, path and interface are already fixed by the subscription
  // filter, so only the member name is passed on.
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer self) {
    static_cast<DbusNotificationServer*>(self)->deliver(signal, parameters);
  }

  void deliver(std::string_view signal, GVariant* parameters) {
    NotificationSignal report;
    // Each signal is checked by both name and type; any other signal, or an unexpected type, is
    // dropped without calling the handler.
    if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      // &s borrows the string from parameters, and assigning it to report.action copies it while
      // the variant is still alive.
      g_variant_get(parameters, "(u&s)", &report.id, &action);
      report.kind = NotificationSignal::Kind::action_invoked;
      report.action = action;
    } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      g_variant_get(parameters, "(uu)", &report.id, &report.reason);
      report.kind = NotificationSignal::Kind::closed;
    } else {
      return;
    }
    // The handler runs on the loop's thread, so anything it shares with the rest of the program
    // needs its own locking.
    handler_(report);
  }

  GDBusConnection* connection_;
  std::vector<std::string> capabilities_;
  NotificationSignalHandler handler_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  guint subscription_ = 0;
  std::thread thread_;
};

// Also serves as the presence check: no answer within call_timeout_ms is taken to mean there is no
// server.
Result<std::vector<std::string>> server_capabilities(GDBusConnection* connection) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, service_name, object_path, interface_name,
                                                "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                                                G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
  if (reply == nullptr) return make_error(take_error_text(error));
  std::vector<std::string> capabilities;
  GVariantIter* iter = nullptr;
  const gchar* capability = nullptr;
  // The iterator is newly made and must be freed; the borrowed &s strings are copied into the
  // vector before that.
  g_variant_get(reply, "(as)", &iter);
  while (g_variant_iter_next(iter, "&s", &capability)) capabilities.emplace_back(capability);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return capabilities;
}

}  // namespace

// Each call connects afresh; on success the connection passes to the server object, which closes
// it.
Result<std::unique_ptr<NotificationServer>> connect_notification_server(NotificationSignalHandler handler) {
  constexpr std::string_view absent = "no notification server on the session bus: ";
  Result<GDBusConnection*> connection = connect_session_bus();
  if (!connection) return make_error(std::string(absent) + connection.error().message);
  Result<std::vector<std::string>> capabilities = server_capabilities(*connection);
  if (!capabilities) {
    // With no server answering, the connection is closed and dropped here, because no object will
    // own it.
    g_dbus_connection_close_sync(*connection, nullptr, nullptr);
    g_object_unref(*connection);
    return make_error(std::string(absent) + capabilities.error().message);
  }
  return std::unique_ptr<NotificationServer>(
      std::make_unique<DbusNotificationServer>(*connection, std::move(*capabilities), std::move(handler)));
}

}  // namespace weft::linux_services
