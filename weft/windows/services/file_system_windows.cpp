// The page's file system on Windows: every path is opened beneath a handle of the folder the fs
// scope admitted it in (open_beneath_windows.h) and the work is done on the handles that gives.
// Renames, replacements and deletions act on a handle too, relative to a checked folder, so no
// path is looked up a second time. Other programs may read, write and delete the files meanwhile.
// A new file or folder takes its rights from its folder, as Windows does: a POSIX mode has no
// meaning here and is not applied.
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>

#include "open_beneath_windows.h"
#include "windows_services.h"

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t largest_transfer = std::size_t{1} << 30;
// Deletion needs DELETE on the object itself; reading attributes alongside lets the same handle be
// checked with GetFileInformationByHandle before it is marked.
constexpr ACCESS_MASK delete_access = DELETE | FILE_READ_ATTRIBUTES;

// Converts a FILETIME to milliseconds since the Unix epoch by subtracting a fixed tick count and
// dividing by 10000 ticks per millisecond: a FILETIME equal to that constant gives 0, and 10000
// ticks more gives 1. Earlier times come out negative.
std::int64_t unix_milliseconds(const FILETIME& time) {
  const std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // 100-nanosecond ticks since 1601.
  return (ticks - 116444736000000000LL) / 10000;
}

Result<BY_HANDLE_FILE_INFORMATION> attributes_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return last_os_error();
  return info;
}

// Builds the portable FileInfo from one handle query, so every field describes the same object at
// the same moment.
Result<FileInfo> info_of(HANDLE handle) {
  Result<BY_HANDLE_FILE_INFORMATION> found = attributes_of(handle);
  if (!found) return found.error();
  const BY_HANDLE_FILE_INFORMATION& info = *found;
  FileInfo result;
  // A reparse point counts only as a link, never also as a folder or file, so a link to a folder
  // reports is_symlink alone.
  result.is_symlink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  result.is_directory = !result.is_symlink && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.is_file = !result.is_symlink && !result.is_directory;
  // The size arrives as two 32-bit halves: high 1 and low 0 give 4294967296 bytes. The file index
  // is joined the same way into the inode.
  result.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  result.modified_ms = unix_milliseconds(info.ftLastWriteTime);
  result.accessed_ms = unix_milliseconds(info.ftLastAccessTime);
  result.created_ms = unix_milliseconds(info.ftCreationTime);
  result.readonly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  result.device = info.dwVolumeSerialNumber;
  result.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  result.links = info.nNumberOfLinks;
  return result;
}

bool is_directory(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Volume serial and file index together name one object, whatever path or link led to it; remove
// and copy_file compare two handles this way.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// WriteFile may write less than asked, so the loop advances by the count it reports until the span
// is empty; each call asks for at most largest_transfer bytes to fit its 32-bit count.
Status write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto wanted = static_cast<DWORD>(std::min(bytes.size(), largest_transfer));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), wanted, &written, nullptr)) return last_os_error();
    bytes = bytes.subspan(written);
  }
  return {};
}

// Sets the end of file through the handle, cutting or extending the file without moving the file
// pointer.
Status set_length(HANDLE file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return last_os_error();
  return {};
}

// Deletion is deferred: the object goes away only once every handle to it is closed, which here
// happens when the caller's UniqueHandle is destroyed.
Status mark_for_deletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return last_os_error();
  return {};
}

// Moves the open object to `name` in `folder`, both handles: nothing is looked up by path. The
// system call itself, since the Win32 wrapper may read the name as a path of the working folder.
Status move_to(HANDLE object, HANDLE folder, const std::wstring& name, bool replace) {
  // FileNameLength counts bytes without the terminator, but the buffer keeps room for it. Taking
  // the larger of this and sizeof covers the struct's declared one-character FileName, which can
  // make sizeof exceed offset plus a short name.
  const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(std::max(size, sizeof(FILE_RENAME_INFO)));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::wmemcpy(rename->FileName, name.c_str(), name.size() + 1);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result =
      NtSetInformationFile(object, &status, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  // The NTSTATUS is turned into a Win32 code so callers see the same kind of error as from the
  // other calls.
  if (!NT_SUCCESS(result)) return describe_os_error(RtlNtStatusToDosError(result));
  return {};
}

// Only files on disk: a console, pipe or device could block the reader for ever.
Status refuse_special(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return make_error("not a regular file");
  return {};
}

class WindowsOpenFile final : public OpenFile {
 public:
  // With append set, every write first moves to the current end, so data written meanwhile by
  // other programs is not overwritten.
  WindowsOpenFile(UniqueHandle handle, bool append) : handle_(std::move(handle)), append_(append) {}

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(std::min(into.size(), largest_transfer));
    if (!ReadFile(handle_.get(), into.data(), wanted, &count, nullptr)) {
      // ERROR_HANDLE_EOF is treated as end of file, reported as zero bytes read like an ordinary
      // end.
      if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
      return last_os_error();
    }
    return static_cast<std::size_t>(count);
  }
  Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
    if (append_) {
      // The seek result is only checked; write_all then writes at the new position.
      if (Result<std::uint64_t> end = seek(0, SeekOrigin::end); !end) return end.error();
    }
    if (Status written = write_all(handle_.get(), bytes); !written) return written.error();
    // write_all either writes every byte or fails, so the full length is returned on success.
    return bytes.size();
  }
  Result<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) override {
    // Maps the portable origin onto SetFilePointerEx's method; the returned position is absolute
    // from the start of the file.
    const DWORD method = origin == SeekOrigin::start ? FILE_BEGIN : origin == SeekOrigin::current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle_.get(), distance, &position, method)) return last_os_error();
    return static_cast<std::uint64_t>(position.QuadPart);
  }
  Result<FileInfo> stat() override { return info_of(handle_.get()); }
  Status truncate(std::uint64_t length) override { return set_length(handle_.get(), length); }

 private:
  UniqueHandle handle_;
  bool append_;
};

// FILE_CREATE fails if the name exists, FILE_OPEN_IF opens or creates, FILE_OPEN fails if it is
// missing; create_new wins over create.
ULONG disposition(bool create, bool create_new) {
  if (create_new) return FILE_CREATE;
  return create ? FILE_OPEN_IF : FILE_OPEN;
}

// Every file handle handed out passes refuse_special; a refused handle is closed when the Result
// goes out of scope.
Result<UniqueHandle> open_file(const FsScopeMatch& at, const OpenRequest& request) {
  Result<Place> place = locate(at);
  if (!place) return place.error();
  Result<UniqueHandle> file = open_in(*place, request);
  if (!file) return file.error();
  if (Status plain = refuse_special(file->get()); !plain) return plain.error();
  return file;
}

Status remove_contents(HANDLE folder);

// The entry `name` of `folder`: a link is removed itself, a folder with everything in it.
Status remove_entry(HANDLE folder, const std::wstring& name) {
  Result<UniqueHandle> entry = open_relative(folder, name, delete_access | FILE_LIST_DIRECTORY, FILE_OPEN, 0);
  if (!entry) return entry.error();
  Result<BY_HANDLE_FILE_INFORMATION> info = attributes_of(entry->get());
  if (!info) return info.error();
  if (is_directory(*info)) {
    if (Status emptied = remove_contents(entry->get()); !emptied) return emptied;
  }
  return mark_for_deletion(entry->get());
}

// Every name the folder holds, "." and ".." left out.
Result<std::vector<FILE_FULL_DIR_INFO*>> list_into(HANDLE folder, std::vector<std::vector<std::uint8_t>>& pages) {
  std::vector<FILE_FULL_DIR_INFO*> entries;
  // The first query uses the restart class so the listing starts at the beginning even if the
  // handle was listed before; later queries continue where the last one stopped.
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
    std::vector<std::uint8_t>& page = pages.emplace_back(64 * 1024);
    // The end of the listing shows up as a failed call with ERROR_NO_MORE_FILES, which ends the
    // loop with what was gathered.
    if (!GetFileInformationByHandleEx(folder, kind, page.data(), static_cast<DWORD>(page.size()))) {
      if (GetLastError() == ERROR_NO_MORE_FILES) return entries;
      return last_os_error();
    }
    // Entries in a page are chained by NextEntryOffset, zero marking the last one in that page.
    for (std::size_t offset = 0;;) {
      auto* entry = reinterpret_cast<FILE_FULL_DIR_INFO*>(page.data() + offset);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.push_back(entry);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

Status remove_contents(HANDLE folder) {
  std::vector<std::vector<std::uint8_t>> pages;
  Result<std::vector<FILE_FULL_DIR_INFO*>> entries = list_into(folder, pages);
  if (!entries) return entries.error();
  for (const FILE_FULL_DIR_INFO* entry : *entries) {
    const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
    if (Status removed = remove_entry(folder, name); !removed) return removed;
  }
  return {};
}

// The name starts with a dot, keeps at most 200 characters of the target's name, and ends with
// process id, tick count and a per-process counter in hex, as in ".notes.txt.weft-1a2c-5f3e01-0".
// The counter tells apart calls from one process within the same tick.
std::wstring temporary_name(const std::wstring& name) {
  static std::atomic<unsigned> counter{0};
  wchar_t suffix[40];
  std::swprintf(suffix, std::size(suffix), L".weft-%lx-%x-%x", GetCurrentProcessId(), GetTickCount(),
                counter.fetch_add(1));
  return L"." + name.substr(0, 200) + suffix;
}

// The new content goes to a file beside the old one, which is replaced only once that file is
// complete and flushed to the disk.
Status replace_file(const Place& place, std::span<const std::uint8_t> bytes, const WriteOptions& options,
                    const BY_HANDLE_FILE_INFORMATION* existing) {
  // FILE_CREATE makes a clash with an existing name fail instead of reusing someone else's file.
  Result<UniqueHandle> temporary =
      open_relative(place.parent.handle.get(), temporary_name(place.name),
                    GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (!temporary) return temporary.error();
  // On any later failure the half-written temporary is marked for deletion, so it disappears when
  // its handle closes; a failure of that marking is ignored and the first error returned.
  const auto fail = [&](Error error) -> Status {
    (void)mark_for_deletion(temporary->get());
    return error;
  };
  if (Status written = write_all(temporary->get(), bytes); !written) return fail(written.error());
  FILE_BASIC_INFO basic{};
  // Only the hidden, system, archive and not-indexed attributes are carried over from the old
  // file; read-only never is, since write_file refuses read-only files before getting here.
  basic.FileAttributes = existing ? existing->dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                  : 0;
  // In FILE_BASIC_INFO a zero attribute value means leave the attributes unchanged, so
  // FILE_ATTRIBUTE_NORMAL is set instead; the zero timestamps likewise leave the times as they
  // are.
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(temporary->get(), FileBasicInfo, &basic, sizeof basic)) return fail(last_os_error());
  if (!FlushFileBuffers(temporary->get())) return fail(last_os_error());
  // With create_new the move does not replace, so a file that appeared under the name meanwhile
  // makes the move fail rather than be overwritten.
  if (Status moved = move_to(temporary->get(), place.parent.handle.get(), place.name, !options.create_new); !moved) {
    return fail(moved.error());
  }
  return {};
}

class WindowsFileSystem final : public FileSystem {
 public:
  Result<FileInfo> stat(const FsScopeMatch& at, bool follow_links) const override {
    Result<Place> place = locate(at);
    if (!place) return place.error();
    // The last field of the request follows the caller's follow_links, so without it a link
    // reports itself rather than its target.
    Result<UniqueHandle> object = open_in(*place, {FILE_READ_ATTRIBUTES, FILE_OPEN, 0, follow_links});
    if (!object) return object.error();
    return info_of(object->get());
  }

  Result<std::vector<DirectoryEntry>> read_dir(const FsScopeMatch& at) const override {
    Result<Place> place = locate(at);
    if (!place) return place.error();
    Result<UniqueHandle> folder =
        open_in(*place, {FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE, true});
    if (!folder) return folder.error();
    std::vector<std::vector<std::uint8_t>> pages;
    Result<std::vector<FILE_FULL_DIR_INFO*>> listed = list_into(folder->get(), pages);
    if (!listed) return listed.error();
    std::vector<DirectoryEntry> entries;
    entries.reserve(listed->size());
    for (const FILE_FULL_DIR_INFO* entry : *listed) {
      const bool link = (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      const bool folder_entry = !link && (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Names that are not valid UTF-16 are converted lossily so the listing still completes.
      entries.push_back(DirectoryEntry{narrow_lossy(std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t))),
                                       !link && !folder_entry, folder_entry, link});
    }
    return entries;
  }

  Result<std::unique_ptr<OpenFile>> open(const FsScopeMatch& at, const OpenOptions& options) const override {
    const bool writes = options.write || options.append;
    ACCESS_MASK access = FILE_READ_ATTRIBUTES;
    // Read access is added when asked for or when neither write nor append is asked, so options
    // with everything false still open for reading. Attribute access is always added for stat.
    if (options.read || !writes) access |= GENERIC_READ;
    if (writes) access |= GENERIC_WRITE;
    Result<UniqueHandle> file = open_file(at, {access, disposition(options.create, options.create_new), 0, true});
    if (!file) return file.error();
    // Truncation happens after opening, so it also empties a file that create or an existing file
    // left in place.
    if (options.truncate) {
      if (Status emptied = set_length(file->get(), 0); !emptied) return emptied.error();
    }
    return std::unique_ptr<OpenFile>(std::make_unique<WindowsOpenFile>(std::move(*file), options.append));
  }

  Status create_directory(const FsScopeMatch& at, bool recursive, std::optional<std::uint32_t>) const override {
    Result<Place> place = locate(at, recursive);
    if (!place) return place.error();
    // With recursive, FILE_OPEN_IF accepts a folder that is already there; otherwise FILE_CREATE
    // reports it as existing. The handle is only opened to create the folder and is closed on
    // return.
    Result<UniqueHandle> folder = open_in(*place, {FILE_LIST_DIRECTORY, static_cast<ULONG>(recursive ? FILE_OPEN_IF : FILE_CREATE),
                                                   FILE_DIRECTORY_FILE, true});
    if (!folder) return folder.error();
    return {};
  }

  Status remove(const FsScopeMatch& at, bool recursive) const override {
    Result<Place> place = locate(at);
    if (!place) return place.error();
    // The link itself is opened, not what it names, so removing a link never touches its target.
    Result<UniqueHandle> object = open_in(*place, {delete_access, FILE_OPEN, 0, false});
    if (!object) return object.error();
    Result<BY_HANDLE_FILE_INFORMATION> info = attributes_of(object->get());
    if (!info) return info.error();
    // Without recursive a folder is only marked, so only an empty one can be removed.
    if (recursive && is_directory(*info)) {
      // A second handle with list access is opened on the same place; comparing both handles
      // proves they reach the same folder, and a different object found there is reported as not
      // found.
      Result<UniqueHandle> listing = open_in(*place, {FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE, false});
      if (!listing) return listing.error();
      Result<BY_HANDLE_FILE_INFORMATION> listed = attributes_of(listing->get());
      if (!listed) return listed.error();
      if (!same_file(*info, *listed)) return describe_os_error(ERROR_FILE_NOT_FOUND);
      if (Status emptied = remove_contents(listing->get()); !emptied) return emptied;
    }
    return mark_for_deletion(object->get());
  }

  Status rename(const FsScopeMatch& from, const FsScopeMatch& to) const override {
    Result<Place> source = locate(from);
    if (!source) return source.error();
    // The source is opened without following links, so renaming a link moves the link itself; an
    // existing target is replaced.
    Result<UniqueHandle> object = open_in(*source, {delete_access, FILE_OPEN, 0, false});
    if (!object) return object.error();
    Result<Place> target = locate(to);
    if (!target) return target.error();
    return move_to(object->get(), target->parent.handle.get(), target->name, true);
  }

  Status copy_file(const FsScopeMatch& from, const FsScopeMatch& to) const override {
    Result<UniqueHandle> source = open_file(from, {GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE, true});
    if (!source) return source.error();
    Result<BY_HANDLE_FILE_INFORMATION> source_info = attributes_of(source->get());
    if (!source_info) return source_info.error();
    // The target is opened without following links and created if missing; a link found there is
    // refused just below, so the copy never writes through it.
    Result<UniqueHandle> target =
        open_file(to, {GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE, false});
    if (!target) return target.error();
    Result<BY_HANDLE_FILE_INFORMATION> target_info = attributes_of(target->get());
    if (!target_info) return target_info.error();
    if ((target_info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return make_error("not a regular file");
    // Emptying the source itself would lose it.
    if (same_file(*source_info, *target_info)) return make_error("the source and the target are the same file");
    // The target is emptied only after both checks, then filled in 1 MiB reads until ReadFile
    // reports zero bytes.
    if (Status emptied = set_length(target->get(), 0); !emptied) return emptied;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(source->get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) return last_os_error();
      if (count == 0) break;
      if (Status written = write_all(target->get(), std::span(buffer.data(), count)); !written) return written;
    }
    if ((source_info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      FILE_BASIC_INFO basic{};
      // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is cleared before read-only is added.
      // This comes after the data is written, through the handle that already holds write access.
      basic.FileAttributes = (target_info->dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
      if (!SetFileInformationByHandle(target->get(), FileBasicInfo, &basic, sizeof basic)) return last_os_error();
    }
    return {};
  }

  Status write_file(const FsScopeMatch& at, std::span<const std::uint8_t> bytes,
                    const WriteOptions& options) const override {
    if (options.append) {
      // FILE_APPEND_DATA without plain write access makes every write go to the end of the file,
      // whatever else writes to it.
      Result<UniqueHandle> file = open_file(at, {FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                                 disposition(options.create, options.create_new), FILE_NON_DIRECTORY_FILE, true});
      if (!file) return file.error();
      return write_all(file->get(), bytes);
    }
    Result<Place> place = locate(at);
    if (!place) return place.error();
    // The first look does not follow links, so the checks below see whether the name itself is a
    // link.
    Result<UniqueHandle> existing = open_in(*place, {FILE_READ_ATTRIBUTES, FILE_OPEN, 0, false});
    if (!existing) {
      const std::optional<int> code = existing.error().os_code;
      // Only a missing file may be created; any other error, such as denied access, is returned as
      // it is.
      if (code != ERROR_FILE_NOT_FOUND) return existing.error();
      if (!options.create && !options.create_new) return existing.error();
      return replace_file(*place, bytes, options, nullptr);
    }
    if (options.create_new) return describe_os_error(ERROR_FILE_EXISTS);
    Result<BY_HANDLE_FILE_INFORMATION> info = attributes_of(existing->get());
    // The system replaces no file that is open, this look at it included.
    *existing = UniqueHandle();
    if (!info) return info.error();
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // Through a link (followed beneath the folder like any other path) the file it names is
      // rewritten in place: replacing the link with a file would break it.
      Result<UniqueHandle> file = open_in(*place, {GENERIC_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE, true});
      if (!file) return file.error();
      if (Status emptied = set_length(file->get(), 0); !emptied) return emptied;
      return write_all(file->get(), bytes);
    }
    if (is_directory(*info)) return describe_os_error(ERROR_ACCESS_DENIED);
    // A read-only file stays as it is, although its folder would allow replacing it.
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return describe_os_error(ERROR_ACCESS_DENIED);
    // The old file's attributes are passed so the replacement keeps its hidden and system marks.
    return replace_file(*place, bytes, options, &*info);
  }
};

}  // namespace

// One stateless instance serves every caller; a function-local static is built once, on first use,
// even with several threads.
const FileSystem& windows_file_system() {
  static const WindowsFileSystem instance;
  return instance;
}

}  // namespace weft::windows_services
