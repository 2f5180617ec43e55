/*
 * Helpers the window and web-view facilities share: resolving which window a call targets, shaping
 * monitor facts as JSON, phrasing the "not supported" rejection, and decoding boolean options and
 * pixel coordinates. Each decoding helper reports failure as a Result error worded like the
 * bridge's own messages, so callers only forward its message to reject. Pixel arguments are
 * checked for range before they are converted and then rounded down to whole pixels.
 */
#include "window_queries.h"

#include <cmath>
#include <limits>

#include "app_core.h"
#include "window_events.h"

namespace weft::facilities {

Result<std::string> window_label_argument(const Invocation& call) {
  Result<std::optional<std::string>> label = call.optional_text_argument("label");
  if (!label) return label.error();
  // The default is the window holding the calling web view, not the web view itself.
  std::string chosen = label->value_or(call.webview().window().label());
  if (!detail::core_of(call.app()).window(chosen)) return make_error("no window labelled `" + chosen + "`");
  return chosen;
}

Json monitor_json(const detail::MonitorFacts& monitor) {
  // An empty monitor name becomes JSON null rather than an empty string.
  return {{"name", monitor.name.empty() ? Json() : Json(monitor.name)},
          {"position", detail::position_json(monitor.area.position)},
          {"size", detail::size_json(monitor.area.size)},
          {"workArea",
           {{"position", detail::position_json(monitor.work_area.position)},
            {"size", detail::size_json(monitor.work_area.size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

Error not_supported_here(const Invocation& call) {
  const std::string_view platform = call.app().services().platform_name();
  // Only "linux" and "windows" get a display name, and any other platform reads "this platform".
  // For example: "`activity_name` is not supported on Linux".
  const std::string where = platform == "linux" ? "Linux" : platform == "windows" ? "Windows" : "this platform";
  return make_error("`" + call.command() + "` is not supported on " + where);
}

Result<bool> bool_option(const Json& options, std::string_view key, bool fallback) {
  const auto found = options.find(key);
  // A null value is treated the same as a missing key.
  if (found == options.end() || found->is_null()) return fallback;
  if (!found->is_boolean()) return make_error("the option `" + std::string(key) + "` must be true or false");
  return found->get<bool>();
}

namespace {

Result<int> pixel_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_number()) return call.invalid_argument(key, "expected a number of pixels");
  const double number = value->get<double>();
  // NaN, infinities and magnitudes above int's maximum are refused before the conversion, because
  // casting an out-of-range double to int is undefined.
  if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max()) {
    return call.invalid_argument(key, "the number of pixels is out of range");
  }
  // Rounds toward negative infinity: 10.7 becomes 10 and -0.5 becomes -1.
  return static_cast<int>(std::floor(number));
}

}  // namespace

Result<detail::PhysicalPoint> point_argument(const Invocation& call, std::string_view x_key, std::string_view y_key) {
  // x is decoded first, so a call where both coordinates are bad reports only x's error.
  Result<int> x = pixel_argument(call, x_key);
  if (!x) return x.error();
  Result<int> y = pixel_argument(call, y_key);
  if (!y) return y.error();
  return detail::PhysicalPoint{*x, *y};
}

}  // namespace weft::facilities
