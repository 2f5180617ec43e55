// The page's file system on Windows, on a real Downloads folder in a scratch home folder: the fs
// scope on Windows path rules in front of it, as the fs facility uses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <map>
#include <optional>

#include "support/windows_scratch.h"
#include "weft/fs_scope.h"
#include "weft/native_services.h"
#include "weft/text.h"
#include "windows_services.h"

namespace {

namespace fs = std::filesystem;
using weft::FsAccess;
using weft::FsScopeMatch;
using windows_test::read_file;
using windows_test::write_file;

const weft::FileSystem& files() { return weft::native_services()->file_system(); }

// Gives the UTF-8 text that the scope and the error messages use, so expected messages can be
// built from paths.
std::string utf8(const fs::path& path) { return weft::native_services()->path_to_text(path); }

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Builds the flags for open(); create and truncate stay off unless asked for.
weft::OpenOptions opening(bool read, bool write, bool create = false, bool truncate = false) {
  weft::OpenOptions options;
  options.read = read;
  options.write = write;
  options.create = create;
  options.truncate = truncate;
  return options;
}

// Builds the flags for write_file(); by default a missing file is created and an existing one is
// accepted.
weft::WriteOptions writing(bool append, bool create = true, bool create_new = false) {
  weft::WriteOptions options;
  options.append = append;
  options.create = create;
  options.create_new = create_new;
  return options;
}

// Names, kinds and contents below `root`; reparse points are named, never entered.
void walk(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>& seen) {
  // Lists `folder` with the Win32 search; a folder that cannot be searched adds nothing.
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // The search also returns the folder itself and its parent, and following them would loop or
    // leave the tree.
    if (name == L"." || name == L"..") continue;
    const fs::path path = folder / name;
    // Keys are relative to `root`, so snapshots of the same tree taken at different times compare
    // equal.
    const std::string key = utf8(path.lexically_relative(root));
    // Tested before the folder flag because a junction carries both; following one back to home
    // would make the walk endless.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      seen[key] = "link";
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      seen[key] = "folder";
      walk(root, path, seen);
    } else {
      // Contents are part of the value, so a write that keeps every name still changes the
      // snapshot.
      seen[key] = "file:" + read_file(path);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The map is ordered, so two snapshots are equal only when they hold the same names, kinds and
// contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> seen;
  walk(root, root, seen);
  return seen;
}

// A junction (a folder's mount point) at `link` leading to the folder `target`.
bool make_junction(const fs::path& link, const fs::path& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // The substitute name is the target in the system's internal form, which a mount point needs;
  // the print name is the plain path.
  const std::wstring substitute = L"\\??\\" + target.native();
  const std::wstring& print = target.native();
  // Holds the reparse data for a mount point: the tag, the length of what follows the first 8
  // bytes, and the byte offsets and lengths of both names within `names`.
  struct {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
    wchar_t names[1024];
  } buffer{};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // The print name starts after the substitute name and one terminating wide character.
  buffer.print_offset = static_cast<WORD>(buffer.substitute_length + sizeof(wchar_t));
  buffer.print_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  substitute.copy(buffer.names, substitute.size());
  print.copy(buffer.names + substitute.size() + 1, print.size());
  // The four offset and length fields make 8 bytes. For a 10-character target, the 14-character
  // substitute gives lengths 28 and 20, a print offset of 30 and a data length of 8 + 30 + 20 + 2
  // = 60, so 68 bytes are sent.
  buffer.data_length = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + sizeof(wchar_t));
  // A folder can only be opened with backup semantics, and opening the reparse point itself keeps
  // the call on the new folder.
  const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.data_length, nullptr, 0,
                                    &returned, nullptr);
  CloseHandle(folder);
  // Without this, a failed junction would be left behind as an empty plain folder.
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

bool is_reparse_point(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A symbolic link that the system shows as one. Wine makes a Unix link instead, which it follows
// without a reparse point, so that nothing on its Windows side can tell it from its target.
bool make_symlink(const fs::path& link, const fs::path& target, bool folder) {
  // The unprivileged flag lets the call succeed without administrator rights where the system
  // permits it.
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  // Only a link that shows as a reparse point counts; any other link is deleted, so the test sees
  // no link at all.
  if (is_reparse_point(link)) return true;
  if (folder) RemoveDirectoryW(link.c_str());
  else DeleteFileW(link.c_str());
  return false;
}

// The short (8.3) name of an entry, when the system keeps one that differs from its name.
std::optional<std::wstring> short_name(const fs::path& path) {
  wchar_t buffer[MAX_PATH];
  // The call returns the length without its terminator, the needed size when the buffer is too
  // small, or 0 on failure; both failures give no name.
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  // Only the last component is compared, because the folders above it may have short names of
  // their own.
  const std::wstring name = fs::path(std::wstring(buffer, length)).filename().native();
  if (name == path.filename().native()) return std::nullopt;
  return name;
}

// The error's message goes into the assertion, so a failed operation says why it failed.
template <typename T>
::testing::AssertionResult succeeded(const weft::Result<T>& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.error().message;
}

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  // Builds a home that holds `secret.txt` and `outside` beside Downloads; Downloads holds two
  // files and the denied `Private Stuff` with a file in it.
  WindowsFileSystemTest() {
    fs::create_directories(downloads / L"Private Stuff");
    fs::create_directories(home / L"outside");
    write_file(home / L"secret.txt", "secret");
    write_file(home / L"outside" / L"file.txt", "outside");
    write_file(downloads / L"inside.txt", "inside");
    write_file(downloads / L"plain.txt", "plain");
    write_file(downloads / L"Private Stuff" / L"diary.txt", "diary");
    weft::GlobalScope global;
    // Both entries are needed: the first admits Downloads itself, the second everything below it.
    for (const char* entry : {"$DOWNLOAD", "$DOWNLOAD/**"}) global.allow.push_back(weft::make_scope_entry("path", entry));
    // Denies the folder and everything below it; the tests also expect a differently cased
    // spelling of its name to be refused.
    global.deny.push_back(weft::make_scope_entry("path", "$DOWNLOAD/Private Stuff"));
    global.deny.push_back(weft::make_scope_entry("path", "$DOWNLOAD/Private Stuff/**"));
    const fs::path folder = downloads;
    // Only `$DOWNLOAD` resolves, to this test's Downloads folder; every other variable gets
    // nullopt.
    const auto lookup = [folder](std::string_view variable) -> std::optional<fs::path> {
      if (variable == "$DOWNLOAD") return folder;
      return std::nullopt;
    };
    scope = weft::FsScope::from_global_scope(global, lookup, weft::FsPathRule::of(*weft::native_services())).value();
  }

  // The scope's answer for a path text, then the file system's.
  weft::Result<FsScopeMatch> admitted(std::string_view text, FsAccess access = FsAccess::read_write) const {
    return scope->check(weft::path_from_utf8(text), access);
  }
  // Used only where the scope should admit the path, so that a test can reach the file system's
  // own checks.
  FsScopeMatch in_downloads(std::wstring_view rest) const { return admitted(utf8(downloads / rest)).value(); }

  // Members are set up in declaration order before the constructor body runs, so the scratch
  // folder exists before `home` and `downloads` are derived from it.
  windows_test::ScratchFolder scratch;
  fs::path home = scratch.path();
  fs::path downloads = home / L"Downloads";
  std::shared_ptr<weft::FsScope> scope;
};

// The operations of the file system on `at` that succeeded, where each should fail. `plain` is a
// file of the folder, the other side of copies and renames. A link as the last name is itself an
// entry of the folder, which lstat, rename and remove act on: `last_is_link` leaves them out.
std::vector<std::string> everything_succeeding(const FsScopeMatch& at, const FsScopeMatch& plain, bool last_is_link = false) {
  // Every operation is tried even after one has succeeded, so the returned list names each one
  // that got through.
  std::vector<std::string> done;
  const auto note = [&done](const char* operation, bool ok) {
    if (ok) done.push_back(operation);
  };
  note("stat", files().stat(at, true).ok());
  note("read_dir", files().read_dir(at).ok());
  note("open read", files().open(at, opening(true, false)).ok());
  note("open create", files().open(at, opening(false, true, true, true)).ok());
  note("write_file", files().write_file(at, bytes_of("overwritten"), {}).ok());
  note("append", files().write_file(at, bytes_of("appended"), writing(true)).ok());
  note("mkdir", files().create_directory(at, true, std::nullopt).ok());
  // `copy from` writes `at` over `plain`, and `copy to` writes `plain` over `at`; either one
  // changes the snapshots taken around the call.
  note("copy from", files().copy_file(at, plain).ok());
  note("copy to", files().copy_file(plain, at).ok());
  if (last_is_link) return done;
  // Runs after the other calls, because a rename or remove that went through would move or delete
  // `plain` or `at`.
  note("lstat", files().stat(at, false).ok());
  note("rename to", files().rename(plain, at).ok());
  note("rename from", files().rename(at, plain).ok());
  note("remove", files().remove(at, true).ok());
  return done;
}

TEST_F(WindowsFileSystemTest, HostilePathsAreRefusedAndTouchNothing) {
  const std::string folder = utf8(downloads);
  // The scope refuses these by their text.
  for (const std::string& text : {
           // Covers parent steps, alternate data streams, device names with and without an
           // extension, trailing dots and spaces, the denied folder in another case, a device-path
           // prefix, and paths outside Downloads.
           folder + "\\..\\secret.txt",
           folder + "\\inside.txt:hidden",
           folder + "\\inside.txt::$DATA",
           folder + "\\NUL",
           folder + "\\con.txt",
           folder + "\\COM1",
           folder + "\\inside.txt.",
           folder + "\\inside.txt ",
           folder + "\\Private Stuff\\diary.txt",
           folder + "\\PRIVATE STUFF\\diary.txt",
           "\\\\.\\" + folder + "\\inside.txt",
           utf8(home / L"secret.txt"),
           utf8(home),
       }) {
    SCOPED_TRACE(text);
    const weft::Result<FsScopeMatch> match = admitted(text);
    ASSERT_FALSE(match.ok());
    // The refusal message is the prefix followed by the exact text asked for.
    EXPECT_EQ(match.error().message, "forbidden path: " + text);
  }

  // The file system refuses them itself too, however the match was made.
  const auto before = snapshot(home);
  // The scope admits `plain`; only the other side of each operation is hostile.
  const FsScopeMatch plain = in_downloads(L"plain.txt");
  for (const wchar_t* rest : {L"..\\secret.txt", L"inside.txt:hidden", L"NUL", L"lpt1.log", L"inside.txt.",
                              L"sub\\..\\..\\secret.txt", L"C:\\Windows"}) {
    SCOPED_TRACE(utf8(rest));
    // Built directly, so the scope never sees `rest` and the file system's own checks must refuse
    // it.
    const FsScopeMatch at{downloads, rest, {}};
    EXPECT_THAT(everything_succeeding(at, plain), ::testing::IsEmpty());
    // Refused as a forbidden path, not with an ordinary system error.
    EXPECT_THAT(files().stat(at, true).error().message, ::testing::StartsWith("forbidden path: "));
  }
  // Nothing under home was created, changed or removed, including the files outside Downloads.
  EXPECT_EQ(snapshot(home), before);
}

TEST_F(WindowsFileSystemTest, LinksLeadingOutsideAreRefusedOnTheOpenedHandle) {
  // Any of the links may fail to be made; only the links that were made are tested.
  const bool junction = make_junction(downloads / L"junction", home / L"outside");
  const bool file_link = make_symlink(downloads / L"file_link", home / L"secret.txt", false);
  const bool folder_link = make_symlink(downloads / L"folder_link", home, true);
  if (!junction && !file_link && !folder_link) {
    GTEST_SKIP() << "this system makes neither junctions nor symbolic links that show as reparse points (wine makes "
                    "Unix links, which it follows unseen, and no junctions)";
  }
  // Taken after the links exist, so the links are part of the expected tree.
  const auto before = snapshot(home);
  const FsScopeMatch plain = in_downloads(L"plain.txt");
  std::vector<std::wstring> hostile;
  // An existing file, a new file and a new nested folder behind the junction, all of which would
  // lie in `outside`.
  if (junction) hostile.insert(hostile.end(), {L"junction\\file.txt", L"junction\\new.txt", L"junction\\new\\deeper"});
  if (folder_link) hostile.insert(hostile.end(), {L"folder_link\\secret.txt", L"folder_link\\made.txt"});
  for (const std::wstring& rest : hostile) {
    SCOPED_TRACE(utf8(rest));
    // The scope admits these by their text under Downloads, so the refusal has to come from the
    // file system once it sees where the handle leads.
    const FsScopeMatch at = in_downloads(rest);
    EXPECT_THAT(everything_succeeding(at, plain), ::testing::IsEmpty());
    EXPECT_THAT(files().open(at, opening(true, false)).error().message,
                ::testing::StartsWith("forbidden path: " + utf8(downloads / rest) + ": it leads outside"));
  }
  if (file_link) {
    // Here the link is the last name, so only the operations that would follow it are tried.
    EXPECT_THAT(everything_succeeding(in_downloads(L"file_link"), plain, true), ::testing::IsEmpty());
    // Without following, stat sees the link itself and reports it as a symbolic link.
    EXPECT_TRUE(files().stat(in_downloads(L"file_link"), false).value().is_symlink);
  }
  EXPECT_EQ(snapshot(home), before);
  // A junction that stays inside the folder is followed.
  fs::create_directories(downloads / L"sub");
  write_file(downloads / L"sub" / L"file.txt", "sub");
  // A second junction whose target lies inside Downloads, made only where junctions work.
  if (junction && make_junction(downloads / L"inner", downloads / L"sub")) {
    auto file = files().open(in_downloads(L"inner\\file.txt"), opening(true, false));
    ASSERT_TRUE(succeeded(file));
    std::vector<std::uint8_t> buffer(8);
    EXPECT_EQ((*file)->read(buffer).value(), 3u);
    ASSERT_TRUE(succeeded(files().write_file(in_downloads(L"inner\\new.txt"), bytes_of("new"), {})));
    // A write through the inner junction lands in the real folder it leads to.
    EXPECT_EQ(read_file(downloads / L"sub" / L"new.txt"), "new");
  }
  // Removing the junction folder leaves its target in place; `sub` then goes too, so the tree
  // matches the earlier snapshot.
  RemoveDirectoryW((downloads / L"inner").c_str());
  fs::remove_all(downloads / L"sub");
  EXPECT_EQ(snapshot(home), before);
  EXPECT_EQ(read_file(home / L"secret.txt"), "secret");
}

TEST_F(WindowsFileSystemTest, AShortNameCannotReachWhatItsLongNameIsDeniedAs) {
  // Where the volume keeps no short names there is no alias to try.
  const std::optional<std::wstring> alias = short_name(downloads / L"Private Stuff");
  if (!alias) GTEST_SKIP() << "the volume keeps no 8.3 names";
  const std::string text = utf8(downloads / *alias / L"diary.txt");
  const weft::Result<FsScopeMatch> match = admitted(text);
  // The deny entries name `Private Stuff`, and the alias text matches neither of them, so the
  // scope admits the path.
  ASSERT_TRUE(match.ok()) << "the scope sees only the text: " << match.error().message;
  const auto before = snapshot(home);
  EXPECT_THAT(everything_succeeding(*match, in_downloads(L"plain.txt")), ::testing::IsEmpty());
  // The file system refuses the path on its own, with a message naming the short name.
  EXPECT_THAT(files().stat(*match, true).error().message, ::testing::HasSubstr("short 8.3 name"));
  EXPECT_EQ(snapshot(home), before);
}

TEST_F(WindowsFileSystemTest, ReadsWritesListsAndMovesFiles) {
  const FsScopeMatch notes = in_downloads(L"notes\\deep");
  ASSERT_TRUE(succeeded(files().create_directory(notes, true, std::nullopt)));
  ASSERT_TRUE(succeeded(files().create_directory(notes, true, std::nullopt))) << "an existing folder is fine when recursive";
  const FsScopeMatch photo = in_downloads(L"notes\\deep\\фото-é.bin");
  // Four bytes that include a zero and 0xff check that contents pass through as bytes, and the
  // name checks non-ASCII names.
  ASSERT_TRUE(succeeded(files().write_file(photo, bytes_of(std::string("\0\1\2\xff", 4)), {})));
  EXPECT_EQ(read_file(downloads / L"notes" / L"deep" / L"фото-é.bin"), std::string("\0\1\2\xff", 4));
  // Appending makes the file 8 bytes: the four above, then `more`.
  ASSERT_TRUE(succeeded(files().write_file(photo, bytes_of("more"), writing(true))));
  ASSERT_TRUE(succeeded(files().write_file(in_downloads(L"inside.txt"), bytes_of("replaced"), {})));
  EXPECT_EQ(read_file(downloads / L"inside.txt"), "replaced");

  auto file = files().open(photo, opening(true, true)).value();
  std::vector<std::uint8_t> buffer(16);
  // From offset 3 the rest is the last byte written first and then `more`, 5 bytes in all.
  ASSERT_EQ(file->seek(3, weft::SeekOrigin::start).value(), 3u);
  const std::size_t count = file->read(buffer).value();
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(count)), "\xffmore");
  // At the end of the file a read gives 0 bytes, not an error.
  EXPECT_EQ(file->read(buffer).value(), 0u);
  // Truncating through the handle keeps the first two bytes, which the copy below then holds.
  ASSERT_TRUE(file->truncate(2));
  EXPECT_EQ(file->stat().value().size, 2u);
  file.reset();

  const weft::FileInfo info = files().stat(in_downloads(L"notes"), true).value();
  EXPECT_TRUE(info.is_directory);
  EXPECT_FALSE(info.is_file);
  EXPECT_GT(info.modified_ms.value(), 1'600'000'000'000);
  // A differently cased name finds the same file, and its 8 bytes are `replaced`.
  const weft::FileInfo text = files().stat(in_downloads(L"INSIDE.TXT"), true).value();
  EXPECT_TRUE(text.is_file);
  EXPECT_EQ(text.size, 8u);

  ASSERT_TRUE(succeeded(files().copy_file(photo, in_downloads(L"copy.bin"))));
  EXPECT_EQ(read_file(downloads / L"copy.bin"), std::string("\0\1", 2));
  // Copying a file onto itself is refused, with a message naming the same file.
  EXPECT_THAT(files().copy_file(photo, photo).error().message, ::testing::HasSubstr("same file"));
  ASSERT_TRUE(succeeded(files().rename(in_downloads(L"copy.bin"), in_downloads(L"notes\\moved.bin"))));
  // `inside.txt` already exists, so the rename overwrites it with the copied two bytes.
  ASSERT_TRUE(succeeded(files().rename(in_downloads(L"notes\\moved.bin"), in_downloads(L"inside.txt")))) << "the target is replaced";
  EXPECT_EQ(read_file(downloads / L"inside.txt"), std::string("\0\1", 2));

  std::vector<std::string> names;
  const std::vector<weft::DirectoryEntry> listed = files().read_dir(in_downloads(L"notes")).value();
  for (const weft::DirectoryEntry& entry : listed) {
    names.push_back(entry.name + (entry.is_directory ? "/" : entry.is_file ? "" : "?"));
  }
  // The rename took `moved.bin` out of `notes`, so only `deep` is left; a trailing slash marks
  // folders.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("deep/"));
  // Downloads now holds `inside.txt`, `plain.txt`, `notes` and the denied `Private Stuff`; the
  // listing does not leave out the denied folder.
  EXPECT_THAT(files().read_dir(admitted(utf8(downloads)).value()).value(), ::testing::SizeIs(4));

  EXPECT_FALSE(files().remove(in_downloads(L"notes"), false)) << "a folder that holds something";
  ASSERT_TRUE(succeeded(files().remove(in_downloads(L"notes"), true)));
  ASSERT_TRUE(succeeded(files().remove(in_downloads(L"inside.txt"), false)));
  EXPECT_FALSE(fs::exists(downloads / L"notes"));
  EXPECT_FALSE(fs::exists(downloads / L"inside.txt"));
}

// Wine words the system's messages its own way; the number and a message of some words are what
// both systems agree on.
void expect_os_error(const weft::Status& status, DWORD code) {
  // Checks the system's error number, that the message ends with it in the agreed form, and that
  // there is system text before it.
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().os_code, static_cast<int>(code)) << status.error().message;
  EXPECT_THAT(status.error().message, ::testing::EndsWith(" (os error " + std::to_string(code) + ")"));
  // A message that is only the suffix would pass the check above; this line requires wording
  // before it.
  EXPECT_THAT(status.error().message, ::testing::Not(::testing::StartsWith(" (os error")));
}

// Keeps the error of a failed Result as a Status, so Results and Statuses share one checker.
weft::Status status_of(const auto& result) { return result.ok() ? weft::Status{} : weft::Status(result.error()); }

TEST_F(WindowsFileSystemTest, ErrorsAreTheSystemsWithTheirNumber) {
  expect_os_error(status_of(files().stat(in_downloads(L"missing.txt"), true)), ERROR_FILE_NOT_FOUND);
  // Each folder on the way is opened alone, so a missing one is a name not found.
  expect_os_error(status_of(files().open(in_downloads(L"no\\such.txt"), opening(true, false))), ERROR_FILE_NOT_FOUND);
  // Without create, a missing file is reported as not found.
  expect_os_error(files().write_file(in_downloads(L"missing.txt"), bytes_of("x"), writing(false, false)), ERROR_FILE_NOT_FOUND);
  // With create_new, an existing file is reported as already there and is left unchanged.
  expect_os_error(files().write_file(in_downloads(L"inside.txt"), bytes_of("x"), writing(false, true, true)), ERROR_FILE_EXISTS);
  // The scope denies this folder; the file system alone is asked here.
  const FsScopeMatch folder{downloads, L"Private Stuff", {}};
  // Creating an existing folder without recursion fails.
  expect_os_error(files().create_directory(folder, false, std::nullopt), ERROR_ALREADY_EXISTS);
  // The folder holds `diary.txt`, so removing it without recursion fails.
  expect_os_error(files().remove(folder, false), ERROR_DIR_NOT_EMPTY);
  EXPECT_EQ(read_file(downloads / L"inside.txt"), "inside");
}

TEST_F(WindowsFileSystemTest, AFailedRewriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
  // A reader that lets no one delete or rename the file keeps it in place.
  const HANDLE holder = CreateFileW((downloads / L"inside.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto before = snapshot(home);
  const weft::Status written = files().write_file(in_downloads(L"inside.txt"), bytes_of("new content"), {});
  CloseHandle(holder);
  ASSERT_FALSE(written.ok());
  EXPECT_THAT(written.error().message, ::testing::EndsWith(")"));
  // The failed write kept the old content and left no extra file beside `inside.txt`.
  EXPECT_EQ(snapshot(home), before);

  // A read-only file is not replaced although its folder would allow it.
  SetFileAttributesW((downloads / L"inside.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The read-only attribute alone is enough to make the write fail with access denied.
  expect_os_error(files().write_file(in_downloads(L"inside.txt"), bytes_of("x"), {}), ERROR_ACCESS_DENIED);
  SetFileAttributesW((downloads / L"inside.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read_file(downloads / L"inside.txt"), "inside");
}

}  // namespace
