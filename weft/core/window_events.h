// The page's names and payloads of the window events, as its window API listens to them.
#pragma once

#include <string>
#include <string_view>

#include "weft/json.h"
#include "window_facts.h"

namespace weft::detail {

inline constexpr std::string_view window_destroyed_event = "weft://destroyed";

struct PageWindowEvent {
  std::string name;
  Json payload;
};

PageWindowEvent page_window_event(const WindowEvent& event);

Json size_json(PhysicalExtent size);
Json position_json(PhysicalPoint position);
std::string_view theme_name(Theme theme);

}  // namespace weft::detail
