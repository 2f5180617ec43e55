// Serves the shell's own content (weft://localhost/) to every web view of a web context.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "backend.h"

namespace weft::linux_gtk {

void register_own_content_scheme(WebKitWebContext* context, detail::BackendHost& host);

// The policy that a view's own-content pages are served with (the window's, which may be empty).
void set_own_content_policy(WebKitWebView* view, const std::string& policy);

}  // namespace weft::linux_gtk
