#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/app.h"

namespace tessivar {

// An announcement's payload: a JSON array of absolute URL strings, with nothing but whitespace
// around it. Each URL comes back in its standard serialisation; any bad element drops them all.
std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload);

// Listener of "deep-link://new-url": brings the main window forward and hands the links to the
// page as "tessivar://deep-link". A bad payload is dropped without a trace.
void handle_deep_link(const weft::AppHandle& app, const weft::Event& event);

}  // namespace tessivar
