// Opening addresses with the desktop's default handler. The test runs the opening in a child
// run of this program whose desktop (XDG folders) knows one handler for https and mailto
// addresses: a script that writes the address it is given to a file. GLib reads those folders
// once per process, so they cannot be changed for this one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtk_opener.h"
#include "unit/support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char child_variable[] = "WEFT_TEST_OPENER_CHILD";

std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A desktop of its own: one recording handler, nothing of the machine's.
void make_desktop(const fs::path& root, const fs::path& record) {
  fs::create_directories(root / "data/applications");
  fs::create_directories(root / "config");
  fs::create_directories(root / "system");
  const fs::path handler = root / "record-address";
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  fs::permissions(handler, fs::perms::owner_all);
  std::ofstream(root / "data/applications/weft-test-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" << handler.string()
      << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n";
  std::ofstream(root / "config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=weft-test-recorder.desktop\n"
      << "x-scheme-handler/mailto=weft-test-recorder.desktop\n";
}

int run_child(const fs::path& root) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with("XDG_")) variables.emplace_back(*entry);
  }
  variables.push_back(std::string(child_variable) + "=1");
  variables.push_back("XDG_DATA_HOME=" + (root / "data").string());
  variables.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  variables.push_back("XDG_DATA_DIRS=" + (root / "system").string());
  variables.push_back("XDG_CONFIG_DIRS=" + (root / "system").string());
  std::vector<char*> env;
  for (std::string& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=GtkOpenerChild.*";
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(GtkOpener, HandsAddressesToTheDesktopsDefaultHandler) {
  test_support::ScratchFolder folder;
  const fs::path record = folder / "opened";
  make_desktop(folder.path(), record);
  ASSERT_EQ(run_child(folder.path()), 0);
  // The handler runs on its own; its record is waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_lines(record).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> opened = read_lines(record);
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://sample.example/privacy", "mailto:help@sample.example"}));
}

// Runs only as the child of the test above.
TEST(GtkOpenerChild, OpensWhatHasAHandlerAndRefusesTheRest) {
  if (!std::getenv(child_variable)) GTEST_SKIP() << "runs in the child of GtkOpener tests";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  EXPECT_TRUE(weft::linux_gtk::open_with_default_handler("https://sample.example/privacy").ok());
  EXPECT_TRUE(weft::linux_gtk::open_with_default_handler("mailto:help@sample.example").ok());
  const weft::Status no_handler = weft::linux_gtk::open_with_default_handler("nohandler:thing");
  EXPECT_FALSE(no_handler.ok());
  const weft::Status not_an_address = weft::linux_gtk::open_with_default_handler("privacy");
  ASSERT_FALSE(not_an_address.ok());
  EXPECT_EQ(not_an_address.error().message, "cannot open `privacy`: it is not an absolute address");
}

}  // namespace
