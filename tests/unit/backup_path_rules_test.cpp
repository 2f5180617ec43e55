// The text rules that decide which changed paths the backup watch announces.
#include <gtest/gtest.h>

#include <optional>

#include "support/test_platform.h"
#include "weft/text.h"

namespace {

TEST(PathExtension, IsWhatFollowsTheLastDotOfTheLastComponent) {
  // A leading dot marks a hidden name, not an extension, so .jpg and .. have none. A trailing dot
  // gives an empty extension, and a trailing slash is ignored. In ..jpg the leading dot is skipped
  // and the last dot still gives jpg.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"/p/IMG_0001.JPG", "JPG"},
      {"/p/photo.jpeg.part", "part"},
      {"/p/archive.tar.gz", "gz"},
      {"/p/photo.", ""},
      {"/p.d/photo", std::nullopt},
      {"/p/.jpg", std::nullopt},
      {"/p/..", std::nullopt},
      {"/p/.", std::nullopt},
      {"..", std::nullopt},
      {"/p/..jpg", "jpg"},
      {"/p/album.png/", "png"},
      {"plain.mov", "mov"},
  };
  for (const auto& [path, extension] : cases) {
    EXPECT_EQ(weft::path_extension(path), extension) << path;
  }
}

// The answer is an optional: present for well-formed text, empty for every sample in the invalid
// list.
TEST(CheckUtf8, AcceptsOnlyWellFormedText) {
  for (const std::string_view valid : {"", "jpg", "caf\xC3\xA9", "\xF0\x9F\x93\xB7", "\xEF\xBF\xBF"}) {
    EXPECT_TRUE(weft::check_utf8(valid).has_value()) << valid;
  }
  for (const std::string_view invalid :
       {"\xFF", "jp\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(weft::check_utf8(invalid).has_value()) << invalid;
  }
}

TEST(ToLowercaseText, FollowsTheUnicodeMappings) {
  // Lowering follows the full Unicode mappings, not ASCII only. It can change the byte length, as
  // the dotted capital shows, and it depends on position, as the two sigma cases show.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"JPEG", "jpeg"},
      {"WebM", "webm"},
      {"AVI", "avi"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                 // ÉTÉ
      {"\xE2\x84\xAA", "k"},                                       // KELVIN SIGN
      {"\xEF\xBC\xAA\xEF\xBC\xB0\xEF\xBC\xA7", "\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87"},  // fullwidth
      {"\xC4\xB0", "i\xCC\x87"},                                   // İ keeps its dot
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                   // ΟΣ ends in final sigma
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                   // ΣΟ does not
      {"mp4", "mp4"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(test_support::services().to_lowercase_text(text), lower) << text;
}

// Conversion never fails. Valid text passes through unchanged, and each bad sequence turns into
// replacement characters.
TEST(PathToTextLossy, ReplacesEachInvalidSequenceWithTheReplacementCharacter) {
  EXPECT_EQ(test_support::services().path_to_text("/p/caf\xC3\xA9/a.jpg"), "/p/caf\xC3\xA9/a.jpg");
  EXPECT_EQ(test_support::services().path_to_text("/p/\xFF\xFE/a.jpg"), "/p/\uFFFD\uFFFD/a.jpg");
  // A truncated sequence is one replacement; the byte that breaks it starts afresh.
  EXPECT_EQ(test_support::services().path_to_text("/\xE2\x82/x"), "/\uFFFD/x");
  // Each of these three bytes becomes its own replacement character, not one for the whole run.
  EXPECT_EQ(test_support::services().path_to_text("/\xED\xA0\x80"), "/\uFFFD\uFFFD\uFFFD");
}

}  // namespace
