// Serves the shell's own content (weft://localhost/) to every web view of a web context.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "backend.h"

namespace weft::linux_gtk {

void register_own_content_scheme(WebKitWebContext* context, detail::BackendHost& host);

// The policy that a view's own-content pages are served with (the window's, which may be empty).
void set_own_content_policy(WebKitWebView* view, const std::string& policy);

// The bytes of `content` (a string or a byte vector), moved into the GBytes rather than copied and
// let go when the last reader of the GBytes is done.
template <class Container>
GBytes* bytes_holding(Container content) {
  auto* owned = new Container(std::move(content));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer data) { delete static_cast<Container*>(data); }, owned);
}

// Finishes `request` with 200 and `body` (taken over) of `content_type`. The response's headers
// replace all others, so they hold the media type as well as the `extra` ones (name, value).
void finish_with_body(WebKitURISchemeRequest* request, GBytes* body, const char* content_type,
                      const std::vector<std::pair<const char*, std::string>>& extra);

}  // namespace weft::linux_gtk
