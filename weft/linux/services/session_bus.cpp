/*
 * Opens a private connection to the session bus and turns a GError into its text; each failure in
 * connect_session_bus passes through take_error_text, which frees the error, and the caller owns
 * the connection it gets.
 */
#include "session_bus.h"

namespace weft::linux_services {

std::string take_error_text(GError* error) {
  // A null error gives a fixed text instead of reading its message.
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

Result<GDBusConnection*> connect_session_bus() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) return make_error(take_error_text(error));
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  // Freed before the result is checked, so the success path and the failure path each release the
  // address exactly once.
  g_free(address);
  if (connection == nullptr) return make_error(take_error_text(error));
  // The process goes on when the bus goes away; calls then fail with an error.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

}  // namespace weft::linux_services
