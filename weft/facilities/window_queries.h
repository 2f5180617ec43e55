// Shared by the window and web-view facilities: which window a call means, the answers' JSON
// shapes and the platform's "not supported" answer.
#pragma once

#include <string>
#include <string_view>

#include "weft/app.h"
#include "window_facts.h"

namespace weft::facilities {

// The `label` argument, else the calling web view's window; an error when no such window is open.
Result<std::string> window_label_argument(const Invocation& call);
// {name, position, size, workArea: {position, size}, scaleFactor}
Json monitor_json(const detail::MonitorFacts& monitor);
// "`command` is not supported on Linux" (or on the running platform).
Error not_supported_here(const Invocation& call);
// An option of an options object: missing or null gives the fallback, anything but true or false
// is an error.
Result<bool> bool_option(const Json& options, std::string_view key, bool fallback);
// Whole or fractional pixel numbers of an argument; an error for anything else.
Result<detail::PhysicalPoint> point_argument(const Invocation& call, std::string_view x_key, std::string_view y_key);

}  // namespace weft::facilities
