/*
 * Builds the GTK backend as the platform backend for Linux builds.
 */
#include "backend.h"
#include "gtk_backend.h"

namespace weft::detail {

std::unique_ptr<Backend> create_platform_backend() { return std::make_unique<linux_gtk::GtkBackend>(); }

}  // namespace weft::detail
