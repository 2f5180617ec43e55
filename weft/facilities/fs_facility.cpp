// The page's file system: "plugin:fs|…". Every path is checked against the fs scope and then
// opened beneath the folder that admitted it (weft/file_system.h), on the async run time so that
// file work never holds the main loop. Open files and line readers are resources of the calling
// web view and are closed with its page.
#include <limits>
#include <memory>
#include <mutex>

#include "fs_arguments.h"
#include "fs_watch.h"
#include "weft/facilities.h"
#include "weft/file_system.h"

namespace weft::facilities {
namespace {

using namespace fs_detail;
namespace stdfs = std::filesystem;

// One `read` gives at most this much; the page reads again for more.
constexpr std::uint64_t max_read_length = std::uint64_t{256} << 20;
// A line reader hands over its lines in batches of about this many bytes, and breaks a line
// that grows past the cap rather than hold it whole.
constexpr std::size_t lines_batch_bytes = 64 * 1024;
// 16 << 20 is 16 MiB. By the same arithmetic, max_read_length above is 256 MiB.
constexpr std::size_t max_line_bytes = 16 << 20;

// Read-only access, used for whole-file reads and for line readers.
OpenOptions reading() {
  OpenOptions options;
  options.read = true;
  return options;
}

OpenOptions writing() {
  OpenOptions options;
  options.write = true;
  return options;
}

// Write, truncate and create together are the flags the `create` command opens its file with.
OpenOptions created() {
  OpenOptions options = writing();
  options.truncate = true;
  options.create = true;
  return options;
}

// Every file operation goes through the services' FileSystem and is given the scope match rather
// than the bare path.
const FileSystem& files(const Invocation& call) { return call.app().services().file_system(); }

// The work runs on a worker of the async run time, which answers the page when it is done.
using Work = void (*)(Invocation&);
// The Invocation is moved into a shared pointer so the spawned work owns it after this returns.
// The caller's `call` is left moved-from, and the app handle is taken from the moved copy.
void off_main(Invocation& call, Work work) {
  auto moved = std::make_shared<Invocation>(std::move(call));
  const AppHandle app = moved->app();
  app.spawn([moved, work] { work(*moved); });
}
// The template parameter gives each command its own plain function in the command table, all
// sharing off_main.
template <Work work>
void on_worker(Invocation& call) {
  off_main(call, work);
}

// Pairs the normalised path, used in error messages and stored with resources, with the scope's
// match, which FileSystem opens through.
struct Target {
  stdfs::path path;
  FsScopeMatch at;
};

// The path is resolved first and then checked for the given access. Either failure is returned
// unchanged, so scope refusals keep their "forbidden path: " text.
Result<Target> target(const Invocation& call, std::string_view key, std::optional<BaseDirectory> base, FsAccess access) {
  Result<stdfs::path> path = page_path(call, key, base);
  if (!path) return path.error();
  Result<FsScopeMatch> at = check_scope(call, *path, access);
  if (!at) return at.error();
  return Target{std::move(*path), std::move(*at)};
}

// The path argument "path" with the "baseDir" option, for commands with no other options.
Result<Target> plain_target(const Invocation& call, FsAccess access, std::initializer_list<std::string_view> known = {"baseDir"}) {
  // The options may hold only the known names, by default just baseDir. A stray option fails
  // before the path is read.
  Result<Options> options = Options::read(call, known);
  if (!options) return options.error();
  Result<std::optional<BaseDirectory>> base = options->base_directory("baseDir");
  if (!base) return base.error();
  return target(call, "path", *base, access);
}

// An absent time reaches the page as null.
Json time_value(const std::optional<std::int64_t>& milliseconds) {
  return milliseconds ? Json(*milliseconds) : Json(nullptr);
}

Json info_json(const FileInfo& info) {
  // fileAttributes is always null here; the other fields copy FileInfo as they are.
  return Json{{"isFile", info.is_file},       {"isDirectory", info.is_directory}, {"isSymlink", info.is_symlink},
              {"size", info.size},            {"mtime", time_value(info.modified_ms)},
              {"atime", time_value(info.accessed_ms)}, {"birthtime", time_value(info.created_ms)},
              {"readonly", info.readonly},    {"fileAttributes", nullptr},      {"dev", info.device},
              {"ino", info.inode},            {"mode", info.mode},              {"nlink", info.links},
              {"uid", info.uid},              {"gid", info.gid},                {"rdev", info.rdev},
              {"blksize", info.block_size},   {"blocks", info.blocks}};
}

Result<std::vector<std::uint8_t>> read_to_end(OpenFile& file) {
  Result<FileInfo> info = file.stat();
  if (!info) return info.error();
  std::vector<std::uint8_t> bytes;
  // A file that grows while it is read is read to its new end.
  std::size_t filled = 0;
  // The buffer starts one byte past the stat size, so a file of exactly that size leaves it short
  // and the next read of 0 ends the loop without growing. Example: a 10-byte file gets 11 bytes,
  // the first read fills 10, the second returns 0, and the result is cut to 10.
  bytes.resize(static_cast<std::size_t>(info->size) + 1);
  for (;;) {
    // When a growing file fills the buffer, it doubles, for example from 11 to 22 bytes.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    Result<std::size_t> count = file.read(std::span(bytes.data() + filled, bytes.size() - filled));
    if (!count) return count.error();
    if (*count == 0) break;
    filled += *count;
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::vector<std::uint8_t>> read_whole(const Invocation& call, const Target& file) {
  Result<std::unique_ptr<OpenFile>> opened = files(call).open(file.at, reading());
  if (!opened) return opened.error();
  return read_to_end(**opened);
}

// ---- Paths ----

void exists(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::read);
  // Errors from argument reading or the scope are answered as they are. Errors from the file
  // system itself are worded by failure().
  if (!file) return call.answer(file.error());
  Result<FileInfo> info = files(call).stat(file->at, true);
  if (info) return call.resolve(true);
  // The path is stat'ed following links. ENOENT or ENOTDIR answers false, and any other error is
  // reported. A path outside the scope fails at plain_target instead of answering false.
  if (info.error().os_code == ENOENT || info.error().os_code == ENOTDIR) return call.resolve(false);
  call.answer(failure("exists", file->path, info.error()));
}

// `follow` picks between the stat (true) and lstat (false) commands, which share this one body.
template <bool follow>
void stat_command(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::read);
  if (!file) return call.answer(file.error());
  Result<FileInfo> info = files(call).stat(file->at, follow);
  if (!info) return call.answer(failure(follow ? "stat" : "lstat", file->path, info.error()));
  call.resolve(info_json(*info));
}

void read_dir(Invocation& call) {
  Result<Target> folder = plain_target(call, FsAccess::read);
  if (!folder) return call.answer(folder.error());
  Result<std::vector<DirectoryEntry>> entries = files(call).read_dir(folder->at);
  if (!entries) return call.answer(failure("read_dir", folder->path, entries.error()));
  Json list = Json::array();
  for (const DirectoryEntry& entry : *entries) {
    // Each entry reports only its name and kinds; sizes need a separate stat call.
    list.push_back(Json{{"name", entry.name}, {"isFile", entry.is_file}, {"isDirectory", entry.is_directory},
                        {"isSymlink", entry.is_symlink}});
  }
  call.resolve(std::move(list));
}

void read_file(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::read);
  if (!file) return call.answer(file.error());
  Result<std::vector<std::uint8_t>> bytes = read_whole(call, *file);
  if (!bytes) return call.answer(failure("read_file", file->path, bytes.error()));
  call.resolve_bytes(std::move(*bytes));
}

void read_text_file(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::read);
  if (!file) return call.answer(file.error());
  Result<std::vector<std::uint8_t>> bytes = read_whole(call, *file);
  if (!bytes) return call.answer(failure("read_text_file", file->path, bytes.error()));
  // The bytes are viewed as chars without copying, and lossy_utf8 replaces invalid sequences, so
  // this command resolves with a string even for non-UTF-8 content.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  call.resolve(lossy_utf8(text));
}

void mkdir(Invocation& call) {
  Result<Options> options = Options::read(call, {"baseDir", "recursive", "mode"});
  if (!options) return call.answer(options.error());
  // recursive defaults to false, and mode may be absent, in which case it is passed on as nullopt.
  Result<bool> recursive = options->flag("recursive", false);
  if (!recursive) return call.answer(recursive.error());
  Result<std::optional<std::uint32_t>> mode = options->mode();
  if (!mode) return call.answer(mode.error());
  Result<std::optional<BaseDirectory>> base = options->base_directory("baseDir");
  if (!base) return call.answer(base.error());
  // Creating a folder needs write access to its path.
  Result<Target> folder = target(call, "path", *base, FsAccess::write);
  if (!folder) return call.answer(folder.error());
  Status made = files(call).create_directory(folder->at, *recursive, *mode);
  if (!made) return call.answer(failure("mkdir", folder->path, made.error()));
  call.resolve(nullptr);
}

void remove(Invocation& call) {
  Result<Options> options = Options::read(call, {"baseDir", "recursive"});
  if (!options) return call.answer(options.error());
  Result<bool> recursive = options->flag("recursive", false);
  if (!recursive) return call.answer(recursive.error());
  Result<std::optional<BaseDirectory>> base = options->base_directory("baseDir");
  if (!base) return call.answer(base.error());
  // Removal needs write access as well; `recursive` goes straight to FileSystem::remove.
  Result<Target> file = target(call, "path", *base, FsAccess::write);
  if (!file) return call.answer(file.error());
  Status removed = files(call).remove(file->at, *recursive);
  if (!removed) return call.answer(failure("remove", file->path, removed.error()));
  call.resolve(nullptr);
}

// Commands on two paths: both are checked before either is touched.
struct TwoTargets {
  Target from;
  Target to;
};

Result<TwoTargets> two_targets(const Invocation& call, std::string_view from_key, std::string_view to_key,
                               FsAccess from_access) {
  // The base option names derive from the path keys: "fromPath" gives "fromPathBaseDir" and
  // "oldPath" gives "oldPathBaseDir".
  const std::string from_base = std::string(from_key) + "BaseDir";
  const std::string to_base = std::string(to_key) + "BaseDir";
  Result<Options> options = Options::read(call, {from_base, to_base});
  if (!options) return options.error();
  Result<std::optional<BaseDirectory>> from_dir = options->base_directory(from_base);
  if (!from_dir) return from_dir.error();
  Result<std::optional<BaseDirectory>> to_dir = options->base_directory(to_base);
  if (!to_dir) return to_dir.error();
  // Both targets are resolved and scope-checked before any file operation, so a refused
  // destination leaves the source untouched. The destination always needs write access; the
  // source's access is chosen by the caller.
  Result<Target> from = target(call, from_key, *from_dir, from_access);
  if (!from) return from.error();
  Result<Target> to = target(call, to_key, *to_dir, FsAccess::write);
  if (!to) return to.error();
  return TwoTargets{std::move(*from), std::move(*to)};
}

void copy_file(Invocation& call) {
  // Copying only reads its source.
  Result<TwoTargets> paths = two_targets(call, "fromPath", "toPath", FsAccess::read);
  if (!paths) return call.answer(paths.error());
  Status copied = files(call).copy_file(paths->from.at, paths->to.at);
  // A failure is worded with the source path, not the destination.
  if (!copied) return call.answer(failure("copy_file", paths->from.path, copied.error()));
  call.resolve(nullptr);
}

void rename(Invocation& call) {
  // Renaming also needs write access to the old path, since that path is moved away.
  Result<TwoTargets> paths = two_targets(call, "oldPath", "newPath", FsAccess::write);
  if (!paths) return call.answer(paths.error());
  Status renamed = files(call).rename(paths->from.at, paths->to.at);
  if (!renamed) return call.answer(failure("rename", paths->from.path, renamed.error()));
  call.resolve(nullptr);
}

void truncate(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::write);
  if (!file) return call.answer(file.error());
  std::uint64_t length = 0;
  // A missing or null len truncates to 0 bytes. When given, len must lie between 0 and the largest
  // signed 64-bit value.
  if (call.args().contains("len") && !call.args()["len"].is_null()) {
    Result<std::uint64_t> given = count_argument(call, "len", std::numeric_limits<std::int64_t>::max());
    if (!given) return call.answer(given.error());
    length = *given;
  }
  // The file is opened for writing only and then cut to `length` through that handle.
  Result<std::unique_ptr<OpenFile>> opened = files(call).open(file->at, writing());
  if (!opened) return call.answer(failure("truncate", file->path, opened.error()));
  Status truncated = (*opened)->truncate(length);
  if (!truncated) return call.answer(failure("truncate", file->path, truncated.error()));
  call.resolve(nullptr);
}

Status write_content(Invocation& call, std::string_view command, std::span<const std::uint8_t> bytes) {
  // Options shared by both write commands: create defaults to true, while append and createNew
  // default to false.
  Result<Options> options = Options::read(call, {"baseDir", "append", "create", "createNew", "mode"});
  if (!options) return options.error();
  Result<bool> append = options->flag("append", false);
  if (!append) return append.error();
  Result<bool> create = options->flag("create", true);
  if (!create) return create.error();
  Result<bool> create_new = options->flag("createNew", false);
  if (!create_new) return create_new.error();
  Result<std::optional<std::uint32_t>> mode = options->mode();
  if (!mode) return mode.error();
  Result<std::optional<BaseDirectory>> base = options->base_directory("baseDir");
  if (!base) return base.error();
  // The fields are given by position: append, create, createNew, mode.
  const WriteOptions write{*append, *create, *create_new, *mode};
  Result<Target> file = target(call, "path", *base, FsAccess::write);
  if (!file) return file.error();
  Status written = files(call).write_file(file->at, bytes, write);
  if (!written) return failure(command, file->path, written.error());
  return {};
}

void write_file(Invocation& call) {
  // The bytes are decoded before the options and path are read, so a bad data argument is reported
  // first.
  Result<PageBytes> bytes = bytes_argument(call, "data");
  if (!bytes) return call.answer(bytes.error());
  Status written = write_content(call, "write_file", bytes->bytes());
  if (!written) return call.answer(written.error());
  call.resolve(nullptr);
}

void write_text_file(Invocation& call) {
  Result<std::string> text = call.text_argument("data");
  if (!text) return call.answer(text.error());
  // The text's bytes are written as they are, without any conversion.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  Status written = write_content(call, "write_text_file", std::span(bytes, text->size()));
  if (!written) return call.answer(written.error());
  call.resolve(nullptr);
}

// ---- Open files ----

class FileResource final : public Resource {
 public:
  FileResource(stdfs::path path, std::unique_ptr<OpenFile> file) : path_(std::move(path)), file_(std::move(file)) {}
  const stdfs::path& path() const { return path_; }
  // The page may call on one file from several promises at once; the calls take turns.
  template <class Use>
  auto use(Use&& run) {
    // The mutex makes concurrent workers take turns on one file. It is held until `run` returns,
    // and run's result is handed back.
    std::lock_guard lock(mutex_);
    return run(*file_);
  }

 private:
  stdfs::path path_;
  std::mutex mutex_;
  std::unique_ptr<OpenFile> file_;
};

Result<std::shared_ptr<FileResource>> file_resource(const Invocation& call) {
  // rid must lie between 0 and the largest ResourceId, and is looked up among the calling web
  // view's resources as a FileResource.
  Result<std::uint64_t> id = count_argument(call, "rid", std::numeric_limits<ResourceId>::max());
  if (!id) return id.error();
  return call.webview().resource<FileResource>(static_cast<ResourceId>(*id));
}

void open_handle(Invocation& call, std::string_view command, const Options& options, OpenOptions open) {
  const bool writes = open.write || open.append;
  // truncate, create or createNew without write or append is rejected before the path is read.
  if ((open.truncate || open.create || open.create_new) && !writes) {
    return call.reject(std::string(command) + ": truncate, create and createNew need write or append");
  }
  // Example: read with append gives read_write, write alone gives write, and read alone gives
  // read.
  const FsAccess access = open.read && writes ? FsAccess::read_write : writes ? FsAccess::write : FsAccess::read;
  Result<std::optional<BaseDirectory>> base = options.base_directory("baseDir");
  if (!base) return call.answer(base.error());
  Result<Target> file = target(call, "path", *base, access);
  if (!file) return call.answer(file.error());
  Result<std::unique_ptr<OpenFile>> opened = files(call).open(file->at, open);
  if (!opened) return call.answer(failure(command, file->path, opened.error()));
  // The open file is kept as a resource of the calling web view. The returned id is what read,
  // write, seek, fstat and ftruncate take as rid.
  const ResourceId id = call.webview().add_resource(std::make_shared<FileResource>(file->path, std::move(*opened)));
  call.resolve(id);
}

void open_file(Invocation& call) {
  Result<Options> options = Options::read(call, {"baseDir", "read", "write", "append", "truncate", "create", "createNew", "mode"});
  if (!options) return call.answer(options.error());
  OpenOptions open;
  // Each flag defaults to false and is stored into its OpenOptions field through a member pointer.
  for (const auto& [name, field] : {std::pair{"read", &OpenOptions::read}, std::pair{"write", &OpenOptions::write},
                                    std::pair{"append", &OpenOptions::append}, std::pair{"truncate", &OpenOptions::truncate},
                                    std::pair{"create", &OpenOptions::create}, std::pair{"createNew", &OpenOptions::create_new}}) {
    Result<bool> value = options->flag(name, false);
    if (!value) return call.answer(value.error());
    open.*field = *value;
  }
  // Opened with no access named, a file is opened for reading.
  if (!open.read && !open.write && !open.append) open.read = true;
  Result<std::optional<std::uint32_t>> mode = options->mode();
  if (!mode) return call.answer(mode.error());
  open.mode = *mode;
  open_handle(call, "open", *options, open);
}

void create(Invocation& call) {
  Result<Options> options = Options::read(call, {"baseDir"});
  if (!options) return call.answer(options.error());
  // create accepts only baseDir. Its access is write, since created() sets write without read.
  open_handle(call, "create", *options, created());
}

void read(Invocation& call) {
  Result<std::shared_ptr<FileResource>> file = file_resource(call);
  if (!file) return call.answer(file.error());
  Result<std::uint64_t> length = count_argument(call, "len", max_read_length);
  if (!length) return call.answer(length.error());
  // The whole len is allocated before reading, at most 256 MiB, then cut to the count read. A
  // count of 0 gives empty bytes.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*length));
  Result<std::size_t> count = (*file)->use([&bytes](OpenFile& open) { return open.read(bytes); });
  if (!count) return call.answer(failure("read", (*file)->path(), count.error()));
  bytes.resize(*count);
  call.resolve_bytes(std::move(bytes));
}

void write(Invocation& call) {
  Result<std::shared_ptr<FileResource>> file = file_resource(call);
  if (!file) return call.answer(file.error());
  Result<PageBytes> bytes = bytes_argument(call, "data");
  if (!bytes) return call.answer(bytes.error());
  Result<std::size_t> count = (*file)->use([&bytes](OpenFile& open) { return open.write(bytes->bytes()); });
  if (!count) return call.answer(failure("write", (*file)->path(), count.error()));
  // Resolves with the count OpenFile::write reports.
  call.resolve(*count);
}

void seek(Invocation& call) {
  Result<std::shared_ptr<FileResource>> file = file_resource(call);
  if (!file) return call.answer(file.error());
  Result<Json> offset = call.json_argument("offset");
  if (!offset) return call.answer(offset.error());
  // offset must be an integer but may be negative. whence 0, 1 or 2 maps to start, current or end,
  // and count_argument refuses anything above 2.
  if (!offset->is_number_integer()) return call.answer(call.invalid_argument("offset", "expected a whole number"));
  Result<std::uint64_t> whence = count_argument(call, "whence", 2);
  if (!whence) return call.answer(whence.error());
  const SeekOrigin origin = *whence == 0 ? SeekOrigin::start : *whence == 1 ? SeekOrigin::current : SeekOrigin::end;
  Result<std::uint64_t> position =
      (*file)->use([&](OpenFile& open) { return open.seek(offset->get<std::int64_t>(), origin); });
  if (!position) return call.answer(failure("seek", (*file)->path(), position.error()));
  // The page gets the new position.
  call.resolve(*position);
}

void fstat(Invocation& call) {
  Result<std::shared_ptr<FileResource>> file = file_resource(call);
  if (!file) return call.answer(file.error());
  Result<FileInfo> info = (*file)->use([](OpenFile& open) { return open.stat(); });
  if (!info) return call.answer(failure("fstat", (*file)->path(), info.error()));
  call.resolve(info_json(*info));
}

void ftruncate(Invocation& call) {
  Result<std::shared_ptr<FileResource>> file = file_resource(call);
  if (!file) return call.answer(file.error());
  std::uint64_t length = 0;
  if (call.args().contains("len") && !call.args()["len"].is_null()) {
    Result<std::uint64_t> given = count_argument(call, "len", std::numeric_limits<std::int64_t>::max());
    if (!given) return call.answer(given.error());
    length = *given;
  }
  // len follows the same rule as truncate, but the already open handle is truncated instead of the
  // path.
  Status truncated = (*file)->use([length](OpenFile& open) { return open.truncate(length); });
  if (!truncated) return call.answer(failure("ftruncate", (*file)->path(), truncated.error()));
  call.resolve(nullptr);
}

// ---- Text lines ----

class LinesResource final : public Resource {
 public:
  LinesResource(stdfs::path path, std::unique_ptr<OpenFile> file) : path_(std::move(path)), file_(std::move(file)) {}
  const stdfs::path& path() const { return path_; }

  // The next lines, without their line ends, and whether the file has ended.
  Result<Json> next() {
    // One lock covers the whole batch, so two concurrent next calls cannot interleave their lines.
    std::lock_guard lock(mutex_);
    Json lines = Json::array();
    std::size_t handed = 0;
    // Lines are handed until at least 64 KiB of input, line ends included, has been counted or the
    // file has ended. A batch can overrun by up to one line.
    while (handed < lines_batch_bytes && !ended_) {
      // The search starts at scanned_, so bytes already known to hold no '\n' are not searched
      // again after each chunk is appended.
      const std::size_t end = pending_.find('\n', scanned_);
      if (end != std::string::npos) {
        std::size_t length = end;
        // A CRLF end drops the '\r' as well. Example: with pending "ab\r\ncd", '\n' is found at 3,
        // the length 3 is trimmed to 2, "ab" is handed, handed grows by 4, and "cd" remains.
        if (length > 0 && pending_[length - 1] == '\r') --length;
        lines.push_back(lossy_utf8(std::string_view(pending_).substr(0, length)));
        handed += end + 1;
        pending_.erase(0, end + 1);
        scanned_ = 0;
        continue;
      }
      scanned_ = pending_.size();
      // A line with no end that reaches 16 MiB is handed as one line, and what follows starts a
      // new line, so pending_ stays bounded.
      if (pending_.size() >= max_line_bytes) {
        lines.push_back(lossy_utf8(pending_));
        handed += pending_.size();
        pending_.clear();
        scanned_ = 0;
        continue;
      }
      // Each read fills a 64 KiB buffer on the stack.
      char chunk[lines_batch_bytes];
      Result<std::size_t> count = file_->read(std::span(reinterpret_cast<std::uint8_t*>(chunk), sizeof chunk));
      if (!count) return count.error();
      // At end of file, any unterminated last line is handed, and ended_ makes every later call
      // return no lines with done set to true.
      if (*count == 0) {
        ended_ = true;
        if (!pending_.empty()) lines.push_back(lossy_utf8(pending_));
        pending_.clear();
        break;
      }
      pending_.append(chunk, *count);
    }
    // done needs the file to have ended with nothing pending. Since pending_ is cleared on ending,
    // this equals ended_.
    return Json{{"lines", std::move(lines)}, {"done", ended_ && pending_.empty()}};
  }

 private:
  stdfs::path path_;
  std::mutex mutex_;
  std::unique_ptr<OpenFile> file_;
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of pending_ known to hold no line end
  bool ended_ = false;
};

void read_text_file_lines(Invocation& call) {
  Result<Target> file = plain_target(call, FsAccess::read);
  if (!file) return call.answer(file.error());
  Result<std::unique_ptr<OpenFile>> opened = files(call).open(file->at, reading());
  if (!opened) return call.answer(failure("read_text_file_lines", file->path, opened.error()));
  // The file is opened now, but lines arrive only through read_text_file_lines_next with the
  // returned id.
  call.resolve(call.webview().add_resource(std::make_shared<LinesResource>(file->path, std::move(*opened))));
}

void read_text_file_lines_next(Invocation& call) {
  Result<std::uint64_t> id = count_argument(call, "rid", std::numeric_limits<ResourceId>::max());
  if (!id) return call.answer(id.error());
  Result<std::shared_ptr<LinesResource>> lines = call.webview().resource<LinesResource>(static_cast<ResourceId>(*id));
  if (!lines) return call.answer(lines.error());
  Result<Json> next = (*lines)->next();
  if (!next) return call.answer(failure("read_text_file_lines_next", (*lines)->path(), next.error()));
  call.resolve(std::move(*next));
}

Status setup(const AppHandle& app, const Json&) {
  // Builds the app's single FsScope. Without an "fs" global scope, the scope holds only the path
  // rule. Otherwise it is built from the entries, with variables like "$DOWNLOAD" resolved through
  // base_directory_lookup. A failed build fails setup.
  const auto& scopes = app.context().access_table.global_scopes;
  const auto found = scopes.find("fs");
  const FsPathRule rule = FsPathRule::of(app.services());
  Result<std::shared_ptr<FsScope>> scope =
      found == scopes.end() ? Result<std::shared_ptr<FsScope>>(std::make_shared<FsScope>(rule))
                            : FsScope::from_global_scope(found->second, base_directory_lookup(app), rule);
  if (!scope) return scope.error();
  // Stored as managed state, where fs_scope and check_scope find it later.
  app.manage_state(std::move(*scope));
  return {};
}

}  // namespace

Facility fs() {
  Facility facility{"fs", {}, setup, {}};
  // Every command except watch and unwatch runs on a worker through on_worker; those two are
  // called directly.
  facility.commands = {
      {"copy_file", on_worker<copy_file>},
      {"create", on_worker<create>},
      {"exists", on_worker<exists>},
      {"fstat", on_worker<fstat>},
      {"ftruncate", on_worker<ftruncate>},
      {"lstat", on_worker<stat_command<false>>},
      {"mkdir", on_worker<mkdir>},
      {"open", on_worker<open_file>},
      {"read", on_worker<read>},
      {"read_dir", on_worker<read_dir>},
      {"read_file", on_worker<read_file>},
      {"read_text_file", on_worker<read_text_file>},
      {"read_text_file_lines", on_worker<read_text_file_lines>},
      {"read_text_file_lines_next", on_worker<read_text_file_lines_next>},
      {"remove", on_worker<remove>},
      {"rename", on_worker<rename>},
      {"seek", on_worker<seek>},
      {"stat", on_worker<stat_command<true>>},
      {"truncate", on_worker<truncate>},
      {"unwatch", fs_detail::unwatch},
      {"watch", fs_detail::watch},
      {"write", on_worker<write>},
      {"write_file", on_worker<write_file>},
      {"write_text_file", on_worker<write_text_file>},
  };
  return facility;
}

}  // namespace weft::facilities
