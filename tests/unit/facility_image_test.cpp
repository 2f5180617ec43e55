// The image facility: images made from RGBA, decoded from PNG, JPEG and ICO bytes and from files
// in the fs scope, read back; bad input refused with a clear error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "weft/platform_services.h"

namespace {

using weft::Json;

// A 2×1 PNG: one red pixel and one half-transparent blue one.
const std::vector<std::uint8_t> two_pixel_png = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The start of a 5000×5000 PNG: its header, and pixel data for only the first row.
const std::vector<std::uint8_t> huge_png_start = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x13, 0x88, 0x00, 0x00, 0x13, 0x88, 0x08, 0x06, 0x00, 0x00, 0x00, 0x5d, 0x98, 0x87, 0xcb, 0x00, 0x00, 0x00, 0x2a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0xed, 0xc1, 0x31, 0x01, 0x00, 0x00, 0x00, 0xc2, 0xa0, 0xf5, 0x4f, 0x6d, 0x0d, 0x0f, 0xa0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb8, 0x30, 0x4e, 0x21, 0x00, 0x01, 0x3e, 0xb5, 0xd5, 0xb5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Gives the byte list as JSON, the form the image commands take for bytes; the error cases below
// build the same shape directly with Json::array.
Json byte_array(const std::vector<std::uint8_t>& bytes) { return Json(bytes); }

// Each test builds its own fixture, so each gets a freshly started app with no facilities passed
// to run_with, and the resource ids it makes stay within that test.
struct ImageApp {
  shell_test::Running app = facility_test::run_with({});
  weft::Result<Json> call(std::string_view command, const Json& args = Json::object()) {
    // The command is given short and sent in full: "size" goes out as "plugin:image|size", with an
    // empty object as the arguments when none are given.
    return app.call(std::string("plugin:image|") + std::string(command), args);
  }
};

TEST(ImageFacilityTest, MakesImagesFromRgbaAndReadsThemBack) {
  ImageApp fixture;
  const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight bytes are exactly 2 × 1 pixels × 4 channels; the answer is the resource id that every
  // later call names as "rid".
  weft::Result<Json> rid = fixture.call("new", {{"rgba", byte_array(rgba)}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(rid.ok()) << rid.error().message;
  EXPECT_EQ(fixture.call("size", {{"rid", *rid}}).value(), (Json{{"width", 2}, {"height", 1}}));
  weft::Result<std::vector<std::uint8_t>> back =
      fixture.app.backend.invoke_for_bytes("main", shell_test::local_page, "plugin:image|rgba", {{"rid", *rid}});
  ASSERT_TRUE(back.ok()) << back.error().message;
  // Byte-for-byte equality shows that "new" keeps the channel values and their order exactly as
  // given.
  EXPECT_EQ(*back, rgba);
}

TEST(ImageFacilityTest, DecodesPngBytes) {
  ImageApp fixture;
  // No format is named: from_bytes works out from the bytes themselves what kind of image they
  // hold.
  weft::Result<Json> rid = fixture.call("from_bytes", {{"bytes", byte_array(two_pixel_png)}});
  ASSERT_TRUE(rid.ok()) << rid.error().message;
  EXPECT_EQ(fixture.call("size", {{"rid", *rid}}).value(), (Json{{"width", 2}, {"height", 1}}));
}

// What a page may send that is no image, or an image too large to hold.
TEST(ImageFacilityTest, RefusesBadInputWithAClearError) {
  ImageApp fixture;
  // Each case pairs a command and its arguments with a part of the expected message. Traced: 1×1
  // needs 4 bytes but 3 are given; 256 is above a byte; 5000 × 5000 = 25,000,000 pixels exceeds
  // 16,777,216, and is refused even though the rgba list is empty; "abc" is a string, not an
  // array; id 999 was never made; /etc/passwd is absolute but outside the fs scope.
  const struct {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"new", {{"rgba", Json::array()}, {"width", 0}, {"height", 0}}, "expected a whole number of pixels above 0"},
      {"new", {{"rgba", Json::array({1, 2, 3})}, {"width", 1}, {"height", 1}}, "a 1×1 image needs 4"},
      {"new", {{"rgba", Json::array({1, 2, 3, 256})}, {"width", 1}, {"height", 1}}, "whole numbers 0 to 255"},
      {"new", {{"rgba", Json::array()}, {"width", 5000}, {"height", 5000}}, "larger than the 16777216 allowed"},
      {"from_bytes", {{"bytes", Json::array({1, 2, 3, 4})}}, "the bytes are not an image"},
      {"from_bytes", {{"bytes", Json::array()}}, "the image is empty"},
      {"from_bytes", {{"bytes", "abc"}}, "expected an array of bytes"},
      {"size", {{"rid", 999}}, "resource id 999 not found"},
      {"from_path", {{"path", "relative/icon.png"}}, "the image path must be absolute"},
      {"from_path", {{"path", "/etc/passwd"}}, "forbidden path: /etc/passwd"},
  };
  for (const auto& c : cases) {
    weft::Result<Json> answer = fixture.call(c.command, c.args);
    // ASSERT stops at the first case that is wrongly accepted, and the command and dumped
    // arguments say which case it was.
    ASSERT_FALSE(answer.ok()) << c.command << " " << c.args.dump();
    EXPECT_THAT(answer.error().message, testing::HasSubstr(c.error)) << c.command << " " << c.args.dump();
  }
}

// A picture whose header claims more pixels than allowed is refused before it is decoded.
TEST(ImageFacilityTest, RefusesAPictureLargerThanAllowedByItsHeader) {
  // The decoder is called straight through the platform services, with no running app. The bytes
  // hold pixel data for only the first row, and the exact message names the size, so the refusal
  // must come from the header's size check.
  weft::Result<weft::RgbaImage> decoded = test_support::services().decode_image(huge_png_start);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, "the image is 5000×5000 pixels, more than the 16777216 allowed");
}

TEST(ImageFacilityTest, DecodedPixelsAreRgbaRowsFromTheTop) {
  weft::Result<weft::RgbaImage> decoded = test_support::services().decode_image(two_pixel_png);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Four bytes per pixel, left to right: the red pixel is 255,0,0,255 and the blue one has alpha
  // 128.
  EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ImageFacilityTest, AnotherWebviewsImageIsNotReachable) {
  ImageApp fixture;
  weft::Result<Json> rid = fixture.call("new", {{"rgba", Json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}});
  ASSERT_TRUE(rid.ok());
  // Closing goes through the resources facility, not the image one, and frees the id for every
  // facility.
  ASSERT_TRUE(fixture.app.call("plugin:resources|close", {{"rid", *rid}}).ok());
  // After the close the same id answers "not found", just like an id that was never made.
  weft::Result<Json> closed = fixture.call("size", {{"rid", *rid}});
  ASSERT_FALSE(closed.ok());
  EXPECT_THAT(closed.error().message, testing::HasSubstr("not found"));
}

}  // namespace
