/*
 * Maps each window event a backend reports to the page's event name and JSON payload. Focus, blur
 * and close requests carry null.
 */
#include "window_events.h"

namespace weft::detail {

Json size_json(PhysicalExtent size) { return {{"width", size.width}, {"height", size.height}}; }

Json position_json(PhysicalPoint position) { return {{"x", position.x}, {"y", position.y}}; }

std::string_view theme_name(Theme theme) { return theme == Theme::dark ? "dark" : "light"; }

PageWindowEvent page_window_event(const WindowEvent& event) {
  using Kind = WindowEvent::Kind;
  switch (event.kind) {
    case Kind::resized: return {"weft://resize", size_json(event.size)};
    case Kind::moved: return {"weft://move", position_json(event.position)};
    case Kind::focused: return {"weft://focus", nullptr};
    case Kind::unfocused: return {"weft://blur", nullptr};
    case Kind::scale_changed:
      // A scale change carries the new factor together with the physical size that goes with it.
      return {"weft://scale-change", {{"scaleFactor", event.scale_factor}, {"size", size_json(event.size)}}};
    case Kind::theme_changed: return {"weft://theme-changed", std::string(theme_name(event.theme))};
    case Kind::close_requested: return {"weft://close-requested", nullptr};
  }
  // This is reached only for a kind value outside the enumerators, which is then reported as a
  // close request.
  return {"weft://close-requested", nullptr};
}

}  // namespace weft::detail
