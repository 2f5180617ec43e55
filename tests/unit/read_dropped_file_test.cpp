/*
 * Tests the command that reads a dropped file and answers its bytes as padded base64, and the
 * platform's read_whole_file beneath it. The command tests go through the headless app from
 * page_command_test_app.h. The ReadWholeFile tests call the read directly, with a HeldFileContent
 * or Base64Answer sink receiving the content. They cover empty, odd-sized and multi-piece files,
 * /proc files that report no size, system errors with their codes, refusal of devices and pipes,
 * and an out-of-memory answer checked in a forked child under an address-space limit.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "page_command_test_app.h"
#include "support/held_file_content.h"
#include "support/scratch_folder.h"
#include "files.h"
#include "weft/base64.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::write_file;
using weft::Json;
using namespace std::string_view_literals;

// The platform's read into a plain byte vector, as the tests of the read itself want it.
weft::Result<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  // read_whole_file delivers the file into this sink, and its content field holds the bytes
  // afterwards.
  test_support::HeldFileContent<std::vector<std::uint8_t>> held;
  if (weft::Status read = weft::read_whole_file(path, held); !read) return read.error();
  return std::move(held.content);
}

// Each test gets its own scratch folder and a freshly started app.
class ReadDroppedFileTest : public ::testing::Test {
 protected:
  weft::Result<Json> read(const Json& args) { return app.call("cmd_read_dropped_file", args); }

  ScratchFolder scratch;
  test_support::PageCommandTestApp app;
};

TEST_F(ReadDroppedFileTest, AnswersTheWholeFileInPaddedBase64) {
  // Lengths 0 to 3 cover every padding case: one byte ends in "==", two bytes in "=", three bytes
  // in none. The sv literal keeps the trailing zero byte, so four bytes are written.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xFF\xFE\xFD\x00"sv, "//79AA=="}};
  for (const auto& [content, text] : cases) {
    write_file(scratch / "dropped", content);
    const weft::Result<Json> answer = read({{"path", (scratch / "dropped").string()}});
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer, Json(text));
  }
}

// Larger than the platform's read piece and no multiple of three, so groups of bytes are split
// between reads.
TEST_F(ReadDroppedFileTest, AnswersAFileReadInManyPiecesWhole) {
  // A fixed seed makes the random content the same on every run.
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
  std::mt19937 random(11);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  write_file(scratch / "dropped", bytes);
  const weft::Result<Json> answer = read({{"path", (scratch / "dropped").string()}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(*answer, Json(weft::encode_base64(bytes)));
}

TEST_F(ReadDroppedFileTest, FailuresNameThePathAsPassedAndTheSystemsMessage) {
  const fs::path previous = fs::current_path();
  // The working directory is moved so that the relative path resolves inside the scratch folder.
  // It is restored before any assertion, so a failure cannot leave it changed.
  fs::current_path(scratch.path());
  const weft::Result<Json> relative = read({{"path", "missing.bin"}});
  fs::current_path(previous);
  ASSERT_FALSE(relative.ok());
  // The message keeps the path exactly as passed, not an absolute form, and ends with the system's
  // text and error code.
  EXPECT_EQ(relative.error().message, "read missing.bin: No such file or directory (os error 2)");

  // The trailing slash is part of the path as passed, so it must appear in the message too.
  const std::string folder = scratch.path().string() + "/";
  const weft::Result<Json> of_folder = read({{"path", folder}});
  ASSERT_FALSE(of_folder.ok());
  EXPECT_EQ(of_folder.error().message, "read " + folder + ": Is a directory (os error 21)");
}

TEST_F(ReadDroppedFileTest, DevicesAreRefusedAtOnce) {
  // /dev/null first: a reader that took devices answers it at once and so stops the test before
  // /dev/zero, which it would read until memory ran out.
  for (const std::string path : {"/dev/null", "/dev/zero"}) {
    // Only regular files are accepted, so both devices are refused before any read.
    const weft::Result<Json> answer = read({{"path", path}});
    ASSERT_FALSE(answer.ok()) << path;
    ASSERT_EQ(answer.error().message, "read " + path + ": not a regular file");
  }
}

TEST_F(ReadDroppedFileTest, ThePathIsRequired) {
  // With no path key, argument decoding fails before the command runs.
  const weft::Result<Json> answer = read(Json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message,
            "invalid args `path` for command `cmd_read_dropped_file`: command cmd_read_dropped_file "
            "missing required key path");
}

TEST(ReadWholeFile, ReadsEveryByte) {
  ScratchFolder scratch;
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
  std::mt19937 random(7);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  write_file(scratch / "big.bin", bytes);
  write_file(scratch / "empty", "");

  const auto big = read_bytes(scratch / "big.bin");
  ASSERT_TRUE(big.ok()) << big.error().message;
  EXPECT_EQ(*big, bytes);
  const auto empty = read_bytes(scratch / "empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(ReadWholeFile, ReadsFilesWhoseSizeTheSystemDoesNotKnow) {
  // Files under /proc report a size of 0 and still have content.
  const auto status = read_bytes("/proc/self/status");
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
    const auto result = read_bytes(path);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().message, description);
  }
}

TEST(ReadWholeFile, RefusesAPipeWithoutWaitingForAWriter) {
  ScratchFolder scratch;
  const fs::path pipe = scratch / "pipe";
  // A named pipe: opening it for reading without a writer could block, which is what this test
  // guards against.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  std::promise<weft::Result<std::vector<std::uint8_t>>> answered;
  std::future<weft::Result<std::vector<std::uint8_t>>> answer = answered.get_future();
  // The read runs on its own thread, so the test can give up after ten seconds instead of hanging.
  std::thread reader([&] { answered.set_value(read_bytes(pipe)); });
  const bool in_time = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!in_time) {
    // A writer lets a reader that waits in open() go on, so the thread can be joined.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  // The thread is joined before any assertion can return, because destroying a joinable
  // std::thread terminates the program.
  reader.join();
  ASSERT_TRUE(in_time) << "reading a pipe waited for a writer";
  const weft::Result<std::vector<std::uint8_t>> result = answer.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "not a regular file");
}

// The sanitizers' allocators abort on an allocation they cannot serve instead of failing it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef SANITIZER_ALLOCATOR
TEST(ReadWholeFile, AnAnswerThatCannotBeHeldIsOutOfMemory) {
  ScratchFolder scratch;
  const fs::path huge = scratch / "sparse";
  { std::ofstream(huge).put('x'); }
  // Extends the one-byte file to 4 GiB without writing data, so its whole content would be too
  // large to hold.
  fs::resize_file(huge, std::uintmax_t{4} << 30);

  // A child with little address space to spare tries it, so this process stays unharmed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    // The first field of statm is the process's current size in pages. The limit allows that size
    // plus 256 MiB, far less than the 4 GiB answer would need.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    weft::Base64Answer answer;
    const weft::Status read = weft::read_whole_file(huge, answer);
    // _exit ends the child without running the test framework's exit handlers. The exit code is 0
    // only when the read failed with "out of memory".
    _exit(!read.ok() && read.error().message == "out of memory" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must have exited normally, not been killed, for its exit code to count.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
