/*
 * Tests native_services()->read_whole_file on Windows. read_whole collects the file into a
 * HeldFileContent and returns its content or the error. read_as_text turns an error into text, so
 * one EXPECT_EQ can compare either outcome. The cases cover contents from empty to several hundred
 * KiB, names outside the code page, system errors checked by os_code and message suffix, the
 * refusal of devices, and a file already opened by another handle with or without shared reading.
 */
#include <gtest/gtest.h>

#include "support/held_file_content.h"
#include "support/windows_scratch.h"
#include "weft/native_services.h"
#include "windows_services.h"

namespace {

namespace fs = std::filesystem;
using windows_test::ScratchFolder;
using windows_test::write_file;

// The platform's read, its pieces put together as a text.
weft::Result<std::string> read_whole(const fs::path& path) {
  test_support::HeldFileContent<std::string> held;
  // A failed read hands its error on as the Result's error, and whatever was held is dropped.
  if (weft::Status read = weft::native_services()->read_whole_file(path, held); !read) return read.error();
  return std::move(held.content);
}

std::string read_as_text(const fs::path& path) {
  weft::Result<std::string> read = read_whole(path);
  // The "error: " prefix keeps an error message from ever matching the expected content of these
  // tests.
  return read ? std::move(read).value() : "error: " + read.error().message;
}

TEST(WindowsReadWholeFile, ReadsEveryByteOfFilesOfAnySize) {
  ScratchFolder scratch;
  // 300 × 1024 + 7 = 307207 bytes, a size that is not a round number, so a read done in fixed
  // pieces ends on a partial one.
  std::string large(300 * 1024 + 7, '\0');
  // Truncating i × 31 to a byte cycles through all 256 values, since 31 is odd; for example i = 9
  // gives 279, stored as 23.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31);
  // The contents are: empty, one byte, a CR LF with an embedded NUL (its length 6 given
  // explicitly, because the literal would stop at the NUL), and the large buffer. The CR LF checks
  // that no text-mode translation happens.
  for (const std::string& content : {std::string(), std::string("x"), std::string("a\r\nb\0c", 6), large}) {
    write_file(scratch / L"file.bin", content);
    EXPECT_EQ(read_as_text(scratch / L"file.bin"), content) << content.size();
  }
  // Names beyond the system's code page.
  write_file(scratch / L"фото-\u00e9\U0001F600.jpg", "smile");
  EXPECT_EQ(read_as_text(scratch / L"фото-\u00e9\U0001F600.jpg"), "smile");
}

// Wine words the system's messages its own way; the number and a message of some words are what
// both systems agree on.
void expect_os_error(const weft::Result<std::string>& read, int code) {
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().os_code, code);
  const std::string suffix = " (os error " + std::to_string(code) + ")";
  const std::string& message = read.error().message;
  // Requiring at least one character before the suffix keeps the index used two lines below inside
  // the message.
  ASSERT_GT(message.size(), suffix.size()) << message;
  EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix);
  // The system text before the number must have had its trailing white space, such as a line
  // break, trimmed.
  EXPECT_NE(message[message.size() - suffix.size() - 1], ' ') << "trailing white space kept: " << message;
}

TEST(WindowsReadWholeFile, SystemErrorsCarryTheirNumber) {
  ScratchFolder scratch;
  expect_os_error(read_whole(scratch / L"missing.jpg"), ERROR_FILE_NOT_FOUND);
  expect_os_error(read_whole(scratch / L"no/such/folder.jpg"), ERROR_PATH_NOT_FOUND);
  // Opening the scratch folder itself as a file gives access denied.
  expect_os_error(read_whole(scratch.path()), ERROR_ACCESS_DENIED);
}

TEST(WindowsReadWholeFile, DevicesAreRefusedWithoutWaiting) {
  // Both names are devices; the read must fail at once instead of blocking, for example on console
  // input.
  for (const wchar_t* device : {L"NUL", L"CONIN$"}) {
    const auto read = read_whole(device);
    ASSERT_FALSE(read.ok()) << "read " << device;
  }
  // NUL is refused by the regular-file check, not by a system error, so it has no os error suffix.
  EXPECT_EQ(read_whole(L"NUL").error().message, "not a regular file");
}

TEST(WindowsReadWholeFile, OthersMayReadWriteAndDeleteMeanwhile) {
  ScratchFolder scratch;
  const fs::path path = scratch / L"shared.jpg";
  write_file(path, "content");
  // Another handle already holds read, write and delete access. The read can only open the file if
  // its own share mode admits all three.
  const HANDLE other = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_as_text(path), "content");
  CloseHandle(other);
}

TEST(WindowsReadWholeFile, AFileHeldWithoutSharedReadingIsASharingError) {
  ScratchFolder scratch;
  const fs::path path = scratch / L"locked.jpg";
  write_file(path, "content");
  // The holder shares only writing, so any open that asks for read access conflicts with it.
  const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  expect_os_error(read_whole(path), ERROR_SHARING_VIOLATION);
  // Closed before the scope ends, so the scratch folder can be removed.
  CloseHandle(holder);
}

}  // namespace
