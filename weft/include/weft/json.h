#pragma once

#include <nlohmann/json.hpp>

namespace weft {

// Objects keep their keys in key order.
using Json = nlohmann::json;

}  // namespace weft
