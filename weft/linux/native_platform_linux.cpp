/*
 * Pairs the native services with a factory making a new GtkBackend on each call.
 */
#include "gtk_backend.h"
#include "weft/native_platform.h"
#include "weft/native_services.h"

namespace weft {

Platform native_platform() {
  return Platform{[] { return std::make_unique<linux_gtk::GtkBackend>(); }, native_services()};
}

}  // namespace weft
