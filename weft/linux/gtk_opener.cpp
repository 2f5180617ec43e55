/*
 * Hands an absolute URI to GIO's default-handler launch. It reports an error naming the address
 * when the address has no scheme or the launch fails.
 */
#include "gtk_opener.h"

#include <gtk/gtk.h>

#include <string>

#include "gobject_ptr.h"

namespace weft::linux_gtk {

Status open_with_default_handler(std::string_view address) {
  const std::string uri(address);
  // A null scheme means no scheme, as for "/tmp/x" or "example.com"; GCharPtr frees a parsed
  // scheme.
  if (GCharPtr scheme{g_uri_parse_scheme(uri.c_str())}; !scheme) {
    return make_error("cannot open `" + uri + "`: it is not an absolute address");
  }
  // The display's launch context lets the handler start with the user's attention.
  GdkDisplay* display = gdk_display_get_default();
  GObjectPtr<GdkAppLaunchContext> launch_context{display ? gdk_display_get_app_launch_context(display) : nullptr};
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch_context.get()), &error)) {
    // The message is built before the GError is freed, since it reads error->message.
    std::string message = "cannot open `" + uri + "`: " + error->message;
    g_error_free(error);
    return make_error(std::move(message));
  }
  return {};
}

}  // namespace weft::linux_gtk
