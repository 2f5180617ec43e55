// What a page holds by number: an open file, a menu, a tray icon, an image, an update. Each
// resource belongs to the web view that made it; only that web view reaches it, and it is closed
// when that web view's page goes away (navigation, reload, window closed) or the page closes it.
#pragma once

#include <cstdint>

namespace weft {

using ResourceId = std::uint32_t;

// Subclassed by each kind. Closing drops the shell's reference; the last reference is released on
// the main thread, so a resource may own display objects.
class Resource {
 public:
  virtual ~Resource() = default;
};

}  // namespace weft
