#include <regex>

#include <gtest/gtest.h>

#include "invoke_key.h"
#include "weft/native_services.h"
#include "windows_services.h"

namespace {

using weft::native_services;

TEST(WindowsSystemValues, NameTheSystemAsPagesExpect) {
  const weft::OsInfo info = native_services()->os_info();
  EXPECT_EQ(native_services()->platform_name(), "windows");
  EXPECT_EQ(info.eol, "\r\n");
  EXPECT_EQ(info.os_type, "windows");
  EXPECT_EQ(info.platform, "windows");
  EXPECT_EQ(info.family, "windows");
  EXPECT_EQ(info.arch, "x86_64");
  EXPECT_EQ(info.exe_extension, "exe");
  // Major, minor and build number, as the system reports them.
  EXPECT_TRUE(std::regex_match(info.version, std::regex(R"(\d+\.\d+\.\d+)"))) << info.version;
  EXPECT_EQ(native_services()->update_target(), "windows-x86_64");
}

TEST(WindowsSystemValues, TheUserLocaleIsATag) {
  const std::optional<std::string> locale = native_services()->user_locale();
  ASSERT_TRUE(locale.has_value());
  EXPECT_TRUE(std::regex_match(*locale, std::regex(R"([a-z]{2,3}(-[A-Za-z0-9]+)*)"))) << *locale;
}

TEST(WindowsSystemValues, ThePicturesFolderIsTheUsersKnownFolder) {
  const std::optional<std::filesystem::path> pictures = native_services()->pictures_folder();
  ASSERT_TRUE(pictures.has_value());
  EXPECT_TRUE(pictures->is_absolute());
  EXPECT_EQ(pictures->filename(), std::filesystem::path(L"Pictures"));
}

TEST(WindowsSystemValues, TheInvokeKeyComesFromTheSystemsRandomSource) {
  const std::string first = weft::detail::make_invoke_key();
  const std::string second = weft::detail::make_invoke_key();
  EXPECT_EQ(first.size(), 20u);
  EXPECT_NE(first, second);
}

}  // namespace
