// The one web context that all of the application's web views share: its profile folder, the
// shell's own content scheme and, in test builds only, the test web host's certificate.
#pragma once

#include <webkit2/webkit2.h>

#include "backend.h"
#include "gobject_ptr.h"

namespace weft::linux_gtk {

Result<GObjectPtr<WebKitWebContext>> create_web_context(detail::BackendHost& host);

}  // namespace weft::linux_gtk
