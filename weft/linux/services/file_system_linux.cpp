// The page's file system on Linux: every path is opened beneath a descriptor of the folder the fs
// scope admitted it in (open_beneath.h) and the work is done on the descriptors that gives.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "linux_services.h"
#include "open_beneath.h"
#include "os_error.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

// Creation modes before the process umask narrows them, used wherever the caller gives no mode.
constexpr mode_t default_file_mode = 0666;
constexpr mode_t default_folder_mode = 0777;

// Reads errno, so it must be called right after the failing call, before anything else can
// overwrite errno.
Error os_failure() { return describe_os_error(errno); }

// EXDEV is how a beneath resolution refuses a path that climbs out of its folder.
Error resolution_failure(const Error& error, const FsScopeMatch& at) {
  // Any error other than EXDEV is passed through unchanged.
  if (error.os_code == EXDEV) {
    return make_error("forbidden path: " + (at.anchor / at.rest).string() + ": it leads outside the allowed folder");
  }
  return error;
}

Result<UniqueFd> open_folder(const fs::path& folder) {
  // An O_PATH descriptor only anchors later beneath resolutions and cannot read the folder; the
  // folder path itself is opened as given, links included.
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_failure();
  return UniqueFd(fd);
}

// The path the system gives an open descriptor, links resolved.
Result<fs::path> real_path(int fd) {
  // The buffer starts at 256 bytes and doubles whenever readlink fills it completely, since a full
  // buffer may be a cut-off target: a 300-byte target returns 256 at first, the buffer grows to
  // 512, and the second call returns 300, which is kept.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return os_failure();
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return fs::path(target);
    }
    target.resize(target.size() * 2);
  }
}

// Refuses an object opened beneath the anchor's folder (`object`, or the entry `name` in it) that
// really is, or with `with_contents` holds, a part of that folder the scope denies: links and
// other spellings of a denied path are caught on what was opened. Nothing to do where no part of
// the folder is denied.
Status refuse_denied(const FsScopeMatch& at, int anchor, int object, const std::string* name = nullptr,
                     bool with_contents = false) {
  if (!at.denies) return {};
  Result<fs::path> folder = real_path(anchor);
  if (!folder) return folder.error();
  Result<fs::path> found = real_path(object);
  if (!found) return found.error();
  // The scope's spelling of the object is rebuilt from real paths: with anchor /data really at
  // /mnt/d and the object at /mnt/d/sub/x, location is /data/sub/x; a given name is appended
  // because then the object is the folder holding it.
  fs::path location = at.anchor / found->lexically_relative(*folder);
  if (name != nullptr) location /= *name;
  if (!at.denies(location, with_contents)) return {};
  return make_error("forbidden path: " + (at.anchor / at.rest).string() + ": it reaches a denied path");
}

// An open that would create or truncate is checked before it changes anything: an existing
// object is opened as it is, checked and only then truncated; a missing one is created by name
// in its checked folder.
Result<UniqueFd> open_checked_first(const FsScopeMatch& at, int anchor, int flags, mode_t mode) {
  // The creating and truncating flags are stripped, so this first open can change nothing before
  // the check.
  const int plain = flags & ~(O_CREAT | O_EXCL | O_TRUNC);
  Result<UniqueFd> existing = open_beneath(anchor, at.rest, plain, 0);
  if (existing) {
    Status allowed = refuse_denied(at, anchor, existing->get());
    if (!allowed) return allowed.error();
    // An exclusive create reports EEXIST only after the denial check, so a denied object is
    // reported as forbidden first.
    if ((flags & O_CREAT) && (flags & O_EXCL)) return describe_os_error(EEXIST);
    if ((flags & O_TRUNC) && ::ftruncate(existing->get(), 0) != 0) return os_failure();
    return existing;
  }
  // Only "not there" with O_CREAT goes on to create; any other failure is returned, an EXDEV
  // becoming the forbidden-path message.
  if (existing.error().os_code != ENOENT || !(flags & O_CREAT)) return resolution_failure(existing.error(), at);
  Result<UniqueFd> folder = open_beneath(anchor, at.rest.parent_path(), O_PATH | O_DIRECTORY, 0);
  if (!folder) return resolution_failure(folder.error(), at);
  const std::string name = at.rest.filename().native();
  Status allowed = refuse_denied(at, anchor, folder->get(), &name);
  if (!allowed) return allowed.error();
  int fd;
  // O_NOFOLLOW keeps a link planted at the last name from redirecting the creation; the open is
  // retried while interrupted by a signal.
  do {
    fd = ::openat(folder->get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_failure();
  return UniqueFd(fd);
}

// The object itself: the scope entry's own path is the user's or the table's and is opened as
// named; a rest is opened beneath the entry's folder.
Result<UniqueFd> open_target(const FsScopeMatch& at, int flags, mode_t mode = 0) {
  // With no rest the anchor itself is opened by a plain open, with no beneath resolution and no
  // denial check.
  if (at.rest.empty()) {
    int fd;
    do {
      fd = ::open(at.anchor.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return os_failure();
    return UniqueFd(fd);
  }
  Result<UniqueFd> anchor = open_folder(at.anchor);
  if (!anchor) return anchor.error();
  // Where something is denied and the open could create or truncate, the checked-first path runs;
  // otherwise the object is opened and then checked, which only works because such an open changes
  // nothing.
  if (at.denies && (flags & (O_CREAT | O_TRUNC)) != 0) return open_checked_first(at, anchor->get(), flags, mode);
  Result<UniqueFd> opened = open_beneath(anchor->get(), at.rest, flags, mode);
  if (!opened) return resolution_failure(opened.error(), at);
  Status allowed = refuse_denied(at, anchor->get(), opened->get());
  if (!allowed) return allowed.error();
  return opened;
}

// The folder that holds the object, and the object's name in it, for the calls that act on a
// name (mkdirat, unlinkat, renameat): the last name is never followed.
struct Parent {
  UniqueFd folder;
  std::string name;
};

// `with_contents` for the calls that act on a whole folder: what it holds is checked as well.
Result<Parent> open_parent(const FsScopeMatch& at, bool with_contents = false) {
  // The name acted on is the rest, or the anchor itself when there is no rest.
  const fs::path& named = at.rest.empty() ? at.anchor : at.rest;
  // A path with no last name, such as "a/" or "/", has nothing to act on and gives EINVAL.
  if (!named.has_filename()) return describe_os_error(EINVAL);
  Parent parent;
  parent.name = named.filename().native();
  if (at.rest.empty()) {
    // The entry's own path: only what it holds can be denied.
    if (at.denies && at.denies(at.anchor, with_contents)) {
      return make_error("forbidden path: " + at.anchor.string() + ": it holds a denied path");
    }
    // The anchor's own parent is opened by its plain path, outside any scope folder.
    Result<UniqueFd> folder = open_folder(at.anchor.parent_path());
    if (!folder) return folder.error();
    parent.folder = std::move(*folder);
    return parent;
  }
  Result<UniqueFd> anchor = open_folder(at.anchor);
  if (!anchor) return anchor.error();
  // A one-part rest lives directly in the anchor, so the anchor is both the folder checked and the
  // folder returned.
  if (!at.rest.has_parent_path()) {
    Status allowed = refuse_denied(at, anchor->get(), anchor->get(), &parent.name, with_contents);
    if (!allowed) return allowed.error();
    parent.folder = std::move(*anchor);
    return parent;
  }
  Result<UniqueFd> folder = open_beneath(anchor->get(), at.rest.parent_path(), O_PATH | O_DIRECTORY, 0);
  if (!folder) return resolution_failure(folder.error(), at);
  Status allowed = refuse_denied(at, anchor->get(), folder->get(), &parent.name, with_contents);
  if (!allowed) return allowed.error();
  parent.folder = std::move(*folder);
  return parent;
}

// Seconds and nanoseconds become whole milliseconds, e.g. 2 s and 500000000 ns give 2500.
std::int64_t milliseconds(const statx_timestamp& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

FileInfo file_info(const struct statx& info) {
  FileInfo result;
  const mode_t type = info.stx_mode & S_IFMT;
  result.is_file = type == S_IFREG;
  result.is_directory = type == S_IFDIR;
  result.is_symlink = type == S_IFLNK;
  result.size = info.stx_size;
  // Each time is set only when statx reports it in the mask; a filesystem without a birth time
  // leaves created_ms unset.
  if (info.stx_mask & STATX_MTIME) result.modified_ms = milliseconds(info.stx_mtime);
  if (info.stx_mask & STATX_ATIME) result.accessed_ms = milliseconds(info.stx_atime);
  if (info.stx_mask & STATX_BTIME) result.created_ms = milliseconds(info.stx_btime);
  // readonly means no write bit for anyone, whatever the caller's own access is.
  result.readonly = (info.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  result.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  result.inode = info.stx_ino;
  result.mode = info.stx_mode;
  result.links = info.stx_nlink;
  result.uid = info.stx_uid;
  result.gid = info.stx_gid;
  result.rdev = makedev(info.stx_rdev_major, info.stx_rdev_minor);
  result.block_size = info.stx_blksize;
  result.blocks = info.stx_blocks;
  return result;
}

Result<FileInfo> stat_at(int folder, const char* name, int flags) {
  struct statx info {};
  // The caller's flags pick the object: "" with AT_EMPTY_PATH stats the descriptor itself,
  // AT_SYMLINK_NOFOLLOW stats a link as a link.
  if (::statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return os_failure();
  return file_info(info);
}

// write may take fewer bytes than asked, so the loop continues from where it stopped until all are
// written; an empty span writes nothing.
Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure();
    }
    done += static_cast<std::size_t>(written);
  }
  return {};
}

// Only regular files and folders: a pipe, socket or device could block the reader for ever or
// act on a write.
Status refuse_special(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return os_failure();
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return {};
  return make_error("not a regular file");
}

class LinuxOpenFile final : public OpenFile {
 public:
  explicit LinuxOpenFile(UniqueFd fd) : fd_(std::move(fd)) {}

  // A single read: it may return fewer bytes than asked for, and 0 at the end of the file.
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t count = ::read(fd_.get(), into.data(), into.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) return os_failure();
    }
  }
  Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
    // All bytes or an error; on an error some bytes may already have been written.
    Status written = write_all(fd_.get(), bytes);
    if (!written) return written.error();
    return bytes.size();
  }
  Result<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) override {
    const int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(fd_.get(), offset, whence);
    if (position < 0) return os_failure();
    return static_cast<std::uint64_t>(position);
  }
  Result<FileInfo> stat() override { return stat_at(fd_.get(), "", AT_EMPTY_PATH); }
  Status truncate(std::uint64_t length) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) return os_failure();
    return {};
  }

 private:
  UniqueFd fd_;
};

// The access mode follows from read, write and append, e.g. read with append gives O_RDWR |
// O_APPEND, and no flag at all gives O_RDONLY; create_new adds O_EXCL to O_CREAT.
int open_flags(const OpenOptions& options) {
  const bool writes = options.write || options.append;
  int flags = options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (options.append) flags |= O_APPEND;
  if (options.truncate) flags |= O_TRUNC;
  if (options.create) flags |= O_CREAT;
  if (options.create_new) flags |= O_CREAT | O_EXCL;
  // O_NONBLOCK keeps the open itself from waiting on a FIFO; open_file clears it once the object
  // is known to be plain.
  return flags | O_NOCTTY | O_NONBLOCK;
}

Result<UniqueFd> open_file(const FsScopeMatch& at, int flags, mode_t mode) {
  Result<UniqueFd> fd = open_target(at, flags | O_NOCTTY | O_NONBLOCK, mode);
  if (!fd) return fd.error();
  Status plain = refuse_special(fd->get());
  if (!plain) return plain.error();
  const int status = ::fcntl(fd->get(), F_GETFL);
  // Once the object is known to be a regular file or folder, blocking is restored so reads and
  // writes wait as usual.
  if (status < 0 || ::fcntl(fd->get(), F_SETFL, status & ~O_NONBLOCK) != 0) return os_failure();
  return fd;
}

Status remove_tree(int folder, const std::string& name);

// Takes ownership of `tree`: it is closed here if fdopendir fails, and by closedir otherwise.
Status remove_contents(int tree) {
  DIR* listing = ::fdopendir(tree);
  if (listing == nullptr) {
    ::close(tree);
    return os_failure();
  }
  std::unique_ptr<DIR, int (*)(DIR*)> owned(listing, ::closedir);
  for (;;) {
    // errno is cleared before each readdir so that a null entry can tell the end of the listing
    // from a failure.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) return os_failure();
      return {};
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // The entry is examined without following it, so a link to a folder is unlinked, never
    // entered.
    if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return os_failure();
    if (S_ISDIR(info.st_mode)) {
      Status removed = remove_tree(::dirfd(listing), name);
      if (!removed) return removed;
    } else if (::unlinkat(::dirfd(listing), name.c_str(), 0) != 0) {
      return os_failure();
    }
  }
}

// A folder and everything in it; symbolic links are removed, never followed.
Status remove_tree(int folder, const std::string& name) {
  // O_NOFOLLOW makes the open fail on a link at `name`, so the removal never descends through one.
  const int tree = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (tree < 0) return os_failure();
  Status emptied = remove_contents(tree);
  if (!emptied) return emptied;
  if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return os_failure();
  return {};
}

// Six random bytes become twelve hex digits, e.g. "notes.txt" gives ".notes.txt.weft-" followed by
// those digits; if getrandom returns short, rand() fills the bytes instead.
std::string temporary_name(const std::string& name) {
  std::uint8_t random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(::rand());
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2], random[3],
                random[4], random[5]);
  // Short enough for any name the folder allows.
  return "." + name.substr(0, 200) + ".weft-" + suffix;
}

// The new content goes to a file beside the old one, which is replaced only once that file is
// complete and synced.
Status replace_file(const Parent& parent, std::span<const std::uint8_t> bytes, const WriteOptions& options,
                    const struct stat* existing) {
  const std::string temporary = temporary_name(parent.name);
  // Over an existing file the new one starts at 0600 until the old file's mode is copied onto it;
  // a new file takes the caller's mode or 0666.
  const mode_t mode = existing ? 0600 : static_cast<mode_t>(options.mode.value_or(default_file_mode));
  const int fd = ::openat(parent.folder.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return os_failure();
  UniqueFd file(fd);
  // Every failure after the temporary file exists removes it before returning the error.
  const auto fail = [&](Error error) -> Status {
    ::unlinkat(parent.folder.get(), temporary.c_str(), 0);
    return error;
  };
  if (Status written = write_all(file.get(), bytes); !written) return fail(written.error());
  if (existing) {
    if (::fchmod(file.get(), existing->st_mode & 07777) != 0) return fail(os_failure());
    // Another owner is kept where the process may set it; otherwise the file becomes the user's.
    (void)!::fchown(file.get(), existing->st_uid, existing->st_gid);
  }
  // The content is synced before the rename, so the name is never switched to a file that is still
  // incomplete on disk.
  if (::fsync(file.get()) != 0) return fail(os_failure());
  // create_new renames with RENAME_NOREPLACE, so a file that appeared since the check is not
  // overwritten; otherwise renameat replaces the old file in one step.
  const int renamed = options.create_new
                          ? ::renameat2(parent.folder.get(), temporary.c_str(), parent.folder.get(),
                                        parent.name.c_str(), RENAME_NOREPLACE)
                          : ::renameat(parent.folder.get(), temporary.c_str(), parent.folder.get(), parent.name.c_str());
  if (renamed != 0) return fail(os_failure());
  (void)::fsync(parent.folder.get());
  return {};
}

class LinuxFileSystem final : public FileSystem {
 public:
  Result<FileInfo> stat(const FsScopeMatch& at, bool follow_links) const override {
    // Following links, the object is opened with O_PATH and its descriptor stat'ed; otherwise the
    // last name is stat'ed inside its folder, so a link is reported as a link.
    if (follow_links) {
      Result<UniqueFd> fd = open_target(at, O_PATH);
      if (!fd) return fd.error();
      return stat_at(fd->get(), "", AT_EMPTY_PATH);
    }
    Result<Parent> parent = open_parent(at);
    if (!parent) return parent.error();
    return stat_at(parent->folder.get(), parent->name.c_str(), AT_SYMLINK_NOFOLLOW);
  }

  Result<std::vector<DirectoryEntry>> read_dir(const FsScopeMatch& at) const override {
    Result<UniqueFd> fd = open_target(at, O_RDONLY | O_DIRECTORY);
    if (!fd) return fd.error();
    // fdopendir takes over the descriptor, so UniqueFd releases it only once that succeeds,
    // leaving closedir as its single closer.
    DIR* listing = ::fdopendir(fd->get());
    if (listing == nullptr) return os_failure();
    fd->release();
    std::unique_ptr<DIR, int (*)(DIR*)> owned(listing, ::closedir);
    std::vector<DirectoryEntry> entries;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (entry == nullptr) {
        if (errno != 0) return os_failure();
        return entries;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      // Some filesystems give no type in the listing; the entry is then stat'ed without following
      // it, and if that fails all three type flags stay false.
      if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
          type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
      }
      entries.push_back(DirectoryEntry{path_to_text_lossy(fs::path(name)), type == DT_REG, type == DT_DIR, type == DT_LNK});
    }
  }

  Result<fs::path> real_location(const FsScopeMatch& at) const override {
    // With no rest the anchor is returned as written, not resolved.
    if (at.rest.empty()) return at.anchor;
    Result<UniqueFd> anchor = open_folder(at.anchor);
    if (!anchor) return anchor.error();
    Result<UniqueFd> fd = open_target(at, O_PATH);
    if (!fd) return fd.error();
    Result<fs::path> folder = real_path(anchor->get());
    if (!folder) return folder.error();
    Result<fs::path> found = real_path(fd->get());
    if (!found) return found.error();
    // The real path is re-expressed under the anchor: anchor /data really at /mnt/d and a target
    // really at /mnt/d/a/b give /data/a/b.
    return (at.anchor / found->lexically_relative(*folder)).lexically_normal();
  }

  Result<std::unique_ptr<OpenFile>> open(const FsScopeMatch& at, const OpenOptions& options) const override {
    // The mode matters only where the open creates the file.
    Result<UniqueFd> fd = open_file(at, open_flags(options), static_cast<mode_t>(options.mode.value_or(default_file_mode)));
    if (!fd) return fd.error();
    return std::unique_ptr<OpenFile>(std::make_unique<LinuxOpenFile>(std::move(*fd)));
  }

  Status create_directory(const FsScopeMatch& at, bool recursive, std::optional<std::uint32_t> mode) const override {
    const mode_t folder_mode = static_cast<mode_t>(mode.value_or(default_folder_mode));
    // A single mkdirat covers the non-recursive case and the anchor itself; with recursive, an
    // existing folder counts as success, but anything else already at that name gives EEXIST.
    if (!recursive || at.rest.empty()) {
      Result<Parent> parent = open_parent(at);
      if (!parent) return parent.error();
      if (::mkdirat(parent->folder.get(), parent->name.c_str(), folder_mode) == 0) return {};
      if (recursive && errno == EEXIST) return existing_folder(parent->folder.get(), parent->name);
      return os_failure();
    }
    // One folder at a time, each opened beneath the entry's folder before the next is made in it.
    Result<UniqueFd> anchor = open_folder(at.anchor);
    if (!anchor) return anchor.error();
    fs::path made;
    UniqueFd current;
    int in = anchor->get();
    // For a rest a/b/c, a is made in the anchor's folder, a is opened beneath the anchor, then b
    // is made in that descriptor, and so on; EEXIST is accepted, so existing levels are passed
    // through, and each level is checked before it is made and after it is opened.
    for (const fs::path& part : at.rest) {
      made /= part;
      Status creatable = refuse_denied(at, anchor->get(), in, &part.native());
      if (!creatable) return creatable;
      if (::mkdirat(in, part.c_str(), folder_mode) != 0 && errno != EEXIST) return os_failure();
      Result<UniqueFd> next = open_beneath(anchor->get(), made, O_PATH | O_DIRECTORY, 0);
      if (!next) return resolution_failure(next.error(), at);
      Status allowed = refuse_denied(at, anchor->get(), next->get());
      if (!allowed) return allowed;
      current = std::move(*next);
      in = current.get();
    }
    return {};
  }

  Status remove(const FsScopeMatch& at, bool recursive) const override {
    // with_contents refuses a folder that holds a denied path, even when the folder itself is
    // allowed.
    Result<Parent> parent = open_parent(at, /*with_contents=*/true);
    if (!parent) return parent.error();
    struct stat info {};
    if (::fstatat(parent->folder.get(), parent->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return os_failure();
    // A non-folder, a link included, is unlinked itself; a folder needs recursive unless it is
    // already empty.
    if (!S_ISDIR(info.st_mode)) {
      if (::unlinkat(parent->folder.get(), parent->name.c_str(), 0) != 0) return os_failure();
      return {};
    }
    if (recursive) return remove_tree(parent->folder.get(), parent->name);
    if (::unlinkat(parent->folder.get(), parent->name.c_str(), AT_REMOVEDIR) != 0) return os_failure();
    return {};
  }

  Status rename(const FsScopeMatch& from, const FsScopeMatch& to) const override {
    // Both sides are checked with their contents, since a rename moves a whole folder, and a
    // folder landing over a denied path is refused.
    Result<Parent> source = open_parent(from, /*with_contents=*/true);
    if (!source) return source.error();
    Result<Parent> target = open_parent(to, /*with_contents=*/true);
    if (!target) return target.error();
    if (::renameat(source->folder.get(), source->name.c_str(), target->folder.get(), target->name.c_str()) != 0) {
      return os_failure();
    }
    return {};
  }

  Status copy_file(const FsScopeMatch& from, const FsScopeMatch& to) const override {
    // open_file refuses special files, and the S_ISREG check then turns a folder into EISDIR.
    Result<UniqueFd> source = open_file(from, O_RDONLY, 0);
    if (!source) return source.error();
    struct stat source_info {};
    if (::fstat(source->get(), &source_info) != 0) return os_failure();
    if (!S_ISREG(source_info.st_mode)) return describe_os_error(EISDIR);
    Result<Parent> parent = open_parent(to);
    if (!parent) return parent.error();
    // The target is not opened with O_TRUNC: an existing target is truncated only after the
    // identity check below, and a new one is created with the source's permission bits.
    const int fd = ::openat(parent->folder.get(), parent->name.c_str(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                            source_info.st_mode & 0777);
    if (fd < 0) return os_failure();
    UniqueFd target(fd);
    struct stat target_info {};
    if (::fstat(target.get(), &target_info) != 0) return os_failure();
    if (!S_ISREG(target_info.st_mode)) return make_error("not a regular file");
    // Truncating the source itself would lose it.
    if (target_info.st_dev == source_info.st_dev && target_info.st_ino == source_info.st_ino) {
      return make_error("the source and the target are the same file");
    }
    if (::ftruncate(target.get(), 0) != 0) return os_failure();
    Status copied = copy_content(source->get(), target.get());
    if (!copied) return copied;
    // The source's full mode, special bits included, is applied after the content is written.
    if (::fchmod(target.get(), source_info.st_mode & 07777) != 0) return os_failure();
    return {};
  }

  Status write_file(const FsScopeMatch& at, std::span<const std::uint8_t> bytes,
                    const WriteOptions& options) const override {
    // Appending writes at the end of the file in place, with no temporary file.
    if (options.append) {
      int flags = O_WRONLY | O_APPEND;
      if (options.create) flags |= O_CREAT;
      if (options.create_new) flags |= O_CREAT | O_EXCL;
      Result<UniqueFd> fd = open_file(at, flags, static_cast<mode_t>(options.mode.value_or(default_file_mode)));
      if (!fd) return fd.error();
      return write_all(fd->get(), bytes);
    }
    Result<Parent> parent = open_parent(at);
    if (!parent) return parent.error();
    struct stat existing {};
    const bool exists = ::fstatat(parent->folder.get(), parent->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // errno is read only when fstatat failed; any failure other than "not there" is returned.
    if (!exists && errno != ENOENT) return os_failure();
    if (exists && options.create_new) return describe_os_error(EEXIST);
    if (!exists && !options.create && !options.create_new) return describe_os_error(ENOENT);
    if (exists && !S_ISREG(existing.st_mode)) {
      if (!S_ISLNK(existing.st_mode)) return S_ISDIR(existing.st_mode) ? describe_os_error(EISDIR) : make_error("not a regular file");
      // Through a link (resolved beneath the folder like any other path) the file it names is
      // rewritten in place: replacing the link with a file would break it.
      Result<UniqueFd> fd = open_file(at, O_WRONLY | O_TRUNC, 0);
      if (!fd) return fd.error();
      return write_all(fd->get(), bytes);
    }
    // A file the user may not write stays as it is, although its folder would allow replacing it.
    if (exists && ::faccessat(parent->folder.get(), parent->name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return os_failure();
    }
    return replace_file(*parent, bytes, options, exists ? &existing : nullptr);
  }

 private:
  // This stat follows links, so a link to a folder counts as an existing folder.
  static Status existing_folder(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) return {};
    return describe_os_error(EEXIST);
  }

  static Status copy_content(int source, int target) {
    for (;;) {
      // Up to 1 GiB per call, using the descriptors' own offsets, so the read fallback continues
      // from where copy_file_range stopped; 0 means the source is exhausted.
      const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, std::size_t{1} << 30, 0);
      if (copied == 0) return {};
      if (copied > 0) continue;
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
      return os_failure();
    }
    // Fallback for descriptors copy_file_range does not handle: reads of up to 1 MiB, each written
    // out in full.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
      const ssize_t count = ::read(source, buffer.data(), buffer.size());
      if (count == 0) return {};
      if (count < 0) {
        if (errno == EINTR) continue;
        return os_failure();
      }
      Status written = write_all(target, std::span(buffer.data(), static_cast<std::size_t>(count)));
      if (!written) return written;
    }
  }
};

}  // namespace

// A single shared instance, initialised on first use; initialisation is safe across threads as C++
// requires for function-local statics.
const FileSystem& linux_file_system() {
  static const LinuxFileSystem instance;
  return instance;
}

}  // namespace weft::linux_services
