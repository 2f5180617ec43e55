/*
 * Checks the fixed values native_services reports on Windows. These are the system names and line
 * ending, the version format, the user's locale tag, the known folders, and the base directories
 * built from them for an application identifier. The invoke key's length and randomness are
 * checked too. Paths are checked by shape and by their relations to each other, not by exact
 * value, since they differ per user.
 */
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
  // The architecture is fixed, so this expectation holds only on an x86_64 build.
  EXPECT_EQ(info.arch, "x86_64");
  EXPECT_EQ(info.exe_extension, "exe");
  // Major, minor and build number, as the system reports them.
  EXPECT_TRUE(std::regex_match(info.version, std::regex(R"(\d+\.\d+\.\d+)"))) << info.version;
  // The target is the os_type and arch checked above, joined by a hyphen.
  EXPECT_EQ(native_services()->update_target(), "windows-x86_64");
}

TEST(WindowsSystemValues, TheUserLocaleIsATag) {
  const std::optional<std::string> locale = native_services()->user_locale();
  ASSERT_TRUE(locale.has_value());
  // Two or three lower-case letters, then hyphen-separated subtags, as in en-US or sr-Latn-RS; an
  // underscore form such as en_US fails.
  EXPECT_TRUE(std::regex_match(*locale, std::regex(R"([a-z]{2,3}(-[A-Za-z0-9]+)*)"))) << *locale;
}

TEST(WindowsSystemValues, ThePicturesFolderIsTheUsersKnownFolder) {
  const std::optional<std::filesystem::path> pictures = native_services()->pictures_folder();
  ASSERT_TRUE(pictures.has_value());
  EXPECT_TRUE(pictures->is_absolute());
  EXPECT_EQ(pictures->filename(), std::filesystem::path(L"Pictures"));
}

TEST(WindowsSystemValues, BaseDirectoriesAreTheUsersKnownFolders) {
  using weft::BaseDirectory;
  namespace fs = std::filesystem;
  // A missing directory becomes the readable path "(none)", so the comparisons below still run and
  // show it in the failure.
  const auto folder = [](BaseDirectory directory) {
    return native_services()->base_directory(directory, "com.example.app").value_or(fs::path(L"(none)"));
  };
  const fs::path local = folder(BaseDirectory::local_data);
  const fs::path roaming = folder(BaseDirectory::data);
  EXPECT_TRUE(local.is_absolute());
  EXPECT_TRUE(roaming.is_absolute());
  // Local and roaming data are separate folders, which lets the checks below tell which base each
  // app directory uses.
  EXPECT_NE(local, roaming);
  // app_local_data and app_cache share the local folder, and app_log adds logs under it.
  EXPECT_EQ(folder(BaseDirectory::app_local_data), local / L"com.example.app");
  EXPECT_EQ(folder(BaseDirectory::app_cache), local / L"com.example.app");
  EXPECT_EQ(folder(BaseDirectory::app_log), local / L"com.example.app" / L"logs");
  // app_data and app_config share the roaming folder.
  EXPECT_EQ(folder(BaseDirectory::app_data), roaming / L"com.example.app");
  EXPECT_EQ(folder(BaseDirectory::app_config), roaming / L"com.example.app");
  EXPECT_EQ(folder(BaseDirectory::picture), *native_services()->pictures_folder());
  // Resources live in the folder of the running program.
  EXPECT_EQ(folder(BaseDirectory::resource), native_services()->program_path()->parent_path());
  EXPECT_TRUE(fs::is_directory(folder(BaseDirectory::temp)));
  EXPECT_TRUE(fs::is_directory(folder(BaseDirectory::home)));
  EXPECT_EQ(folder(BaseDirectory::download).filename(), fs::path(L"Downloads"));
  // These kinds have no folder on Windows and must give nullopt, not a made-up path.
  for (BaseDirectory none : {BaseDirectory::executable, BaseDirectory::font, BaseDirectory::runtime}) {
    EXPECT_EQ(native_services()->base_directory(none, "com.example.app"), std::nullopt);
  }
}

TEST(WindowsSystemValues, TheInvokeKeyComesFromTheSystemsRandomSource) {
  const std::string first = weft::detail::make_invoke_key();
  const std::string second = weft::detail::make_invoke_key();
  // Each key is 20 characters, and two keys drawn in a row must differ.
  EXPECT_EQ(first.size(), 20u);
  EXPECT_NE(first, second);
}

}  // namespace
