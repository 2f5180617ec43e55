// Where the backup watch looks when the page names no folder.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "known_folders.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;

// Each test points HOME at a scratch folder and clears XDG_CONFIG_HOME, so resolve_pictures_folder
// reads the scratch user-dirs.dirs. Both variables are restored afterwards.
class PicturesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keep("HOME");
    keep("XDG_CONFIG_HOME");
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the .config folder under home is where user-dirs.dirs is
    // expected.
    fs::create_directories(home / ".config");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Saves either the value or its absence, so TearDown can unset a variable that was unset before
  // instead of setting it to an empty value.
  void keep(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  void write_user_dirs(std::string_view text) { write_file(home / ".config/user-dirs.dirs", text); }

  test_support::ScratchFolder home;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PicturesFolderTest, TakesTheUserDirsEntry) {
  // $HOME is expanded, a trailing slash is dropped, escaped quotes are unescaped, and when there
  // are two entries the last one wins.
  const std::pair<std::string_view, std::string> cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Photos/\"\n",
       "Photos"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/first\"\nXDG_PICTURES_DIR=\"$HOME/second\"\n", "second"},
  };
  for (const auto& [file, name] : cases) {
    write_user_dirs(file);
    EXPECT_EQ(weft::resolve_pictures_folder(), home / name) << file;
  }
  write_user_dirs("XDG_PICTURES_DIR=\"/srv/shared photos\"\n");
  // An absolute entry is taken as written, spaces included.
  EXPECT_EQ(weft::resolve_pictures_folder(), fs::path("/srv/shared photos"));
}

// Even with a Pictures folder present, an entry naming the home folder itself gives no folder at
// all, not the fallback.
TEST_F(PicturesFolderTest, AnEntryNamingTheHomeFolderSwitchesItOff) {
  fs::create_directories(home / "Pictures");
  write_user_dirs("XDG_PICTURES_DIR=\"$HOME/\"\n");
  EXPECT_EQ(weft::resolve_pictures_folder(), std::nullopt);
}

// An unquoted relative entry is not taken. The fallback home/Pictures counts only once it exists,
// whether or not the file is there.
TEST_F(PicturesFolderTest, WithoutAnEntryOnlyAnExistingPicturesFolderCounts) {
  write_user_dirs("XDG_PICTURES_DIR=relative/path\n");
  EXPECT_EQ(weft::resolve_pictures_folder(), std::nullopt);
  fs::create_directories(home / "Pictures");
  EXPECT_EQ(weft::resolve_pictures_folder(), home / "Pictures");
  fs::remove(home / ".config/user-dirs.dirs");
  EXPECT_EQ(weft::resolve_pictures_folder(), home / "Pictures");
}

// XDG_CONFIG_HOME replaces the default location, so the entry in the home configuration file is
// ignored.
TEST_F(PicturesFolderTest, ReadsTheConfigurationFolderNamedByTheEnvironment) {
  test_support::ScratchFolder config;
  write_file(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");
  write_user_dirs("XDG_PICTURES_DIR=\"$HOME/Ignored\"\n");
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  EXPECT_EQ(weft::resolve_pictures_folder(), home / "Elsewhere");
}

}  // namespace
