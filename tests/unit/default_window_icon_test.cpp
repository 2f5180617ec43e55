#include "default_window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel pixel_at(const weft::Icon& icon, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * icon.width + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(DefaultWindowIcon, Is32By32Rgba) {
  const weft::Icon icon = tessivar::default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
  // Constant data, handed out in place.
  EXPECT_EQ(icon.rgba.data(), tessivar::default_window_icon().rgba.data());
}

TEST(DefaultWindowIcon, ShowsALightTOnTheBrandSquare) {
  const weft::Icon icon = tessivar::default_window_icon();
  const Pixel brand{0x1E, 0x5C, 0x46, 0xFF};
  for (const auto& [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_EQ(pixel_at(icon, x, y)[3], 0) << "corner " << x << "," << y;
  }
  EXPECT_EQ(pixel_at(icon, 3, 16), brand);
  EXPECT_EQ(pixel_at(icon, 28, 16), brand);
  // The stem runs down the middle; the bar is near the top, so rows are stored from the top.
  EXPECT_GT(pixel_at(icon, 16, 16)[0], 0xF0);
  EXPECT_GT(pixel_at(icon, 10, 8)[0], 0xF0);
  EXPECT_EQ(pixel_at(icon, 10, 23), brand);
}

}  // namespace
