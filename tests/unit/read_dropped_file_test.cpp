#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "weft/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::write_file;

TEST(ReadWholeFile, ReadsEveryByte) {
  ScratchFolder scratch;
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
  std::mt19937 random(7);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  write_file(scratch / "big.bin", bytes);
  write_file(scratch / "empty", "");

  const auto big = weft::read_whole_file(scratch / "big.bin");
  ASSERT_TRUE(big.ok()) << big.error().message;
  EXPECT_EQ(*big, bytes);
  const auto empty = weft::read_whole_file(scratch / "empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(ReadWholeFile, ReadsFilesWhoseSizeTheSystemDoesNotKnow) {
  // Files under /proc report a size of 0 and still have content.
  const auto status = weft::read_whole_file("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_NE(std::string(status->begin(), status->end()).find("Name:"), std::string::npos);
}

TEST(ReadWholeFile, DescribesSystemErrorsWithTheirCode) {
  ScratchFolder scratch;
  const std::pair<fs::path, std::string> cases[] = {
      {scratch / "missing", "No such file or directory (os error 2)"},
      {scratch.path(), "Is a directory (os error 21)"},
      {scratch / "missing/below", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, description] : cases) {
    const auto result = weft::read_whole_file(path);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().message, description);
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ReadWholeFile, ContentThatCannotBeHeldIsOutOfMemory) {
  ScratchFolder scratch;
  const fs::path huge = scratch / "sparse";
  { std::ofstream(huge).put('x'); }
  fs::resize_file(huge, std::uintmax_t{4} << 30);

  // A child with little address space to spare tries it, so this process stays unharmed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    const auto result = weft::read_whole_file(huge);
    _exit(!result.ok() && result.error().message == "out of memory" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
