// A decoded picture: RGBA rows from the top, four bytes a pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace weft {

// Larger pictures are refused before they are decoded: 64 MiB of pixels.
inline constexpr std::uint64_t max_image_pixels = 4096ull * 4096ull;

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace weft
