// The desktop's file manager through org.freedesktop.FileManager1 on the session bus.
#include <gio/gio.h>

#include "linux_services.h"
#include "session_bus.h"

namespace weft::linux_services {

Status show_items_in_folder(const std::vector<std::filesystem::path>& paths) {
  Result<GDBusConnection*> bus = connect_session_bus();
  if (!bus) return make_error("no session bus: " + bus.error().message);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) continue;
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  // A file manager that is not running is started by the bus, as the desktop expects.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      *bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_dbus_connection_close_sync(*bus, nullptr, nullptr);
  g_object_unref(*bus);
  if (reply == nullptr) return make_error("no file manager shows items: " + take_error_text(error));
  g_variant_unref(reply);
  return {};
}

}  // namespace weft::linux_services
