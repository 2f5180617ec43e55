#include "default_window_icon.h"

#include <cstdint>

namespace tessivar {
namespace {

constexpr std::uint32_t side = 32;

// Drawn by scripts/make-icons from the same drawing as the bundle icons.
constexpr std::uint8_t rgba[side * side * 4] = {
#include "default_window_icon_rgba.inc"
};

}  // namespace

weft::Icon default_window_icon() { return weft::Icon{side, side, rgba}; }

}  // namespace tessivar
