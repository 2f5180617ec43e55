// A page's callback, named by the number the page's transformCallback gave it: facilities call
// it with JSON values from any thread (progress, notification actions).
#pragma once

#include <cstdint>
#include <memory>

#include "weft/app.h"

namespace weft::facilities {

struct PageCallback {
  WebviewHandle webview;
  std::uint64_t id = 0;

  // Runs the callback with `data` on the main thread, but only while `owner` is alive there: a
  // page that has gone since has released it (as resources of a page are released when it
  // goes), and a new page in the same web view must not receive what was meant for the old.
  void send(const AppHandle& app, const Json& data, std::weak_ptr<const void> owner) const;
};

// The "handler"-like argument holding a callback number; an error names the argument.
Result<PageCallback> page_callback_argument(const Invocation& call, std::string_view key);

}  // namespace weft::facilities
