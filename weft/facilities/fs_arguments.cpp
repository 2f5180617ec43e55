/*
 * Reads and checks fs call arguments: base-directory lookups through the app's services, the
 * options object, page paths joined to a base and normalised lexically, byte payloads, and bounded
 * counts. Each reader returns either the call's invalid-argument error or a "forbidden path: "
 * error, and failure() lets the latter through unchanged.
 */
#include "fs_arguments.h"

#include <algorithm>

#include "utf8.h"
#include "weft/base64.h"
#include "weft/text.h"

namespace weft::facilities::fs_detail {
namespace {

namespace fs = std::filesystem;

// The system's own limit on a path; longer ones are refused before anything is looked up.
constexpr std::size_t max_path_bytes = 4096;
// The object form of a byte argument must have this as its only key, holding base64 text.
constexpr std::string_view bytes_marker = "$weft_bytes";

// Example: "/a/b/../c/" normalises to "/a/c/", whose empty file name is then dropped to give
// "/a/c". "/" keeps its root, since it has no relative part.
fs::path normal(const fs::path& path) {
  fs::path result = path.lexically_normal();
  if (result.has_relative_path() && !result.has_filename()) result = result.parent_path();
  return result;
}

}  // namespace

std::optional<fs::path> base_directory(const AppHandle& app, BaseDirectory directory) {
  return app.services().base_directory(directory, app.context().config.identifier);
}

BaseDirectoryLookup base_directory_lookup(const AppHandle& app) {
  // The lookup copies the handle, so it outlives this call. An unknown variable yields nullopt, as
  // does a known one whose folder the services cannot give.
  return [app](std::string_view variable) -> std::optional<fs::path> {
    const std::optional<BaseDirectory> directory = base_directory_by_variable(variable);
    if (!directory) return std::nullopt;
    return base_directory(app, *directory);
  };
}

Result<Options> Options::read(const Invocation& call, std::initializer_list<std::string_view> known) {
  const auto found = call.args().find("options");
  // A missing or null options value gives an Options with no object, so every field then reads as
  // absent and each reader returns its default.
  if (found == call.args().end() || found->is_null()) return Options(call, nullptr);
  if (!found->is_object()) return call.invalid_argument("options", "expected an object");
  for (const auto& [name, value] : found->items()) {
    // Any key outside `known` fails the whole call, naming the first such key met.
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      return call.invalid_argument("options", "unknown option `" + name + "`");
    }
  }
  return Options(call, &*found);
}

const Json* Options::field(std::string_view name) const {
  if (object_ == nullptr) return nullptr;
  const auto found = object_->find(name);
  // An explicit null counts as an absent field.
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

Result<bool> Options::flag(std::string_view name, bool fallback) const {
  const Json* value = field(name);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) return call_->invalid_argument("options", "`" + std::string(name) + "` must be true or false");
  return value->get<bool>();
}

Result<std::optional<std::uint32_t>> Options::mode() const {
  const Json* value = field("mode");
  if (value == nullptr) return std::optional<std::uint32_t>{};
  // 07777 is octal for 4095. A page sending 0o644 passes 420, while 4096 or a negative number is
  // refused.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > 07777) {
    return call_->invalid_argument("options", "`mode` must be a permission number from 0 to 0o7777");
  }
  return std::optional<std::uint32_t>(value->get<std::uint32_t>());
}

Result<std::optional<BaseDirectory>> Options::base_directory(std::string_view name) const {
  const Json* value = field(name);
  if (value == nullptr) return std::optional<BaseDirectory>{};
  // Only an integer is mapped. A string, a fraction or an unmapped number fails with the value
  // dumped into the message.
  const std::optional<BaseDirectory> directory =
      value->is_number_integer() ? base_directory_by_page_number(value->get<long long>()) : std::nullopt;
  if (!directory) return call_->invalid_argument("options", "`" + std::string(name) + "` is not a BaseDirectory: " + value->dump());
  return directory;
}

Result<fs::path> page_path(const Invocation& call, std::string_view key, std::optional<BaseDirectory> base) {
  Result<std::string> text = call.text_argument(key);
  if (!text) return text.error();
  return page_path_text(call, key, *text, base);
}

Result<fs::path> page_path_text(const Invocation& call, std::string_view key, const std::string& given,
                                std::optional<BaseDirectory> base) {
  const std::string* text = &given;
  // The checks run in order: empty, NUL byte, then longer than 4096 bytes. Each is refused before
  // the text becomes a path.
  if (text->empty()) return call.invalid_argument(key, "the path is empty");
  if (text->find('\0') != std::string::npos) return call.invalid_argument(key, "the path contains a NUL byte");
  if (text->size() > max_path_bytes) {
    return call.invalid_argument(key, "the path is longer than " + std::to_string(max_path_bytes) + " bytes");
  }
  fs::path path = path_from_utf8(*text);
  if (base) {
    // With a base, the text must be relative and is joined under the base's folder. A base with no
    // folder on this system gives a forbidden-path error, which failure() passes on as is.
    if (path.is_absolute()) return call.invalid_argument(key, "an absolute path cannot have a base directory");
    const std::optional<fs::path> folder = base_directory(call.app(), *base);
    if (!folder) return make_error("forbidden path: " + *text + ": its base directory does not exist on this system");
    path = *folder / path;
  } else if (!path.is_absolute()) {
    return make_error("forbidden path: " + *text + ": a relative path needs the baseDir option");
  }
  // Normalisation is lexical only, so "../x" under a base ends up beside the base folder. Whether
  // that path is admitted is decided by check_scope.
  return normal(path);
}

Result<FsScopeMatch> check_scope(const Invocation& call, const fs::path& path, FsAccess access) {
  const FsScope* scope = fs_scope(call.app());
  // Without fs scope state, every path is refused as forbidden.
  if (scope == nullptr) return make_error("forbidden path: " + path.string());
  return scope->check(path, access);
}

Result<std::vector<std::uint8_t>> bytes_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (value->is_object()) {
    const auto marker = value->find(bytes_marker);
    // The object must hold only the marker key, and its value must be a string.
    if (marker == value->end() || value->size() != 1 || !marker->is_string()) {
      return call.invalid_argument(key, "expected bytes");
    }
    Result<std::vector<std::uint8_t>> bytes = decode_base64(marker->get_ref<const std::string&>());
    if (!bytes) return call.invalid_argument(key, "the bytes are not base64: " + bytes.error().message);
    return bytes;
  }
  if (!value->is_array()) return call.invalid_argument(key, "expected bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->size());
  for (const Json& item : *value) {
    // Example: [0, 255] passes, while [256] or [-1] fails with the offending element in the
    // message.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
      return call.invalid_argument(key, "expected bytes, found " + item.dump());
    }
    bytes.push_back(item.get<std::uint8_t>());
  }
  return bytes;
}

Result<std::uint64_t> count_argument(const Invocation& call, std::string_view key, std::uint64_t limit) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  // A negative, fractional or non-number value fails the same way as one above the limit.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > limit) {
    return call.invalid_argument(key, "expected a whole number from 0 to " + std::to_string(limit) + ", found " + value->dump());
  }
  return value->get<std::uint64_t>();
}

Error failure(std::string_view command, const fs::path& path, const Error& error) {
  // The scope's refusals keep their own text. Every other error gets "<command> <path>: " put in
  // front and keeps its os_code.
  if (error.message.starts_with("forbidden path: ")) return error;
  return Error{std::string(command) + " " + path.string() + ": " + error.message, error.os_code};
}

std::string lossy_utf8(std::string_view bytes) {
  if (check_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const detail::Utf8Sequence sequence = detail::decode_utf8_at(bytes, at);
    if (sequence.valid) {
      text.append(bytes.substr(at, sequence.length));
    } else {
      // Each invalid sequence becomes the three UTF-8 bytes of U+FFFD. The walk advances by the
      // length decode_utf8_at reports in either case.
      text += "\xEF\xBF\xBD";
    }
    at += sequence.length;
  }
  return text;
}

}  // namespace weft::facilities::fs_detail
