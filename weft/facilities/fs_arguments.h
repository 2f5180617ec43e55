// What the fs and path facilities read from a page call: paths (made absolute and lexically
// normal, never touched here), options, bytes, and the base directories; and the one wording of
// their failures, "<command> <path>: <the system's message>".
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "weft/app.h"
#include "weft/base_directory.h"
#include "weft/fs_scope.h"

namespace weft::facilities::fs_detail {

// The folder of a base directory in this application (its identifier names the APP folders).
std::optional<std::filesystem::path> base_directory(const AppHandle& app, BaseDirectory directory);
// The same by variable ("$DOWNLOAD"), for the fs scope's entries.
BaseDirectoryLookup base_directory_lookup(const AppHandle& app);

// The call's "options" object (missing or null: none), checked against the names it may hold.
class Options {
 public:
  static Result<Options> read(const Invocation& call, std::initializer_list<std::string_view> known);
  Result<bool> flag(std::string_view name, bool fallback) const;
  Result<std::optional<std::uint32_t>> mode() const;
  Result<std::optional<BaseDirectory>> base_directory(std::string_view name) const;

 private:
  Options(const Invocation& call, const Json* object) : call_(&call), object_(object) {}
  const Json* field(std::string_view name) const;
  const Invocation* call_;
  const Json* object_;
};

// The path argument `key`, joined to the base directory when one is given; a relative path needs
// one. Refuses a NUL byte and an over-long path.
Result<std::filesystem::path> page_path(const Invocation& call, std::string_view key,
                                        std::optional<BaseDirectory> base);
// The same for a path text the call holds elsewhere (in a list, say); `key` names it in errors.
Result<std::filesystem::path> page_path_text(const Invocation& call, std::string_view key, const std::string& text,
                                             std::optional<BaseDirectory> base);

// The scope's answer for the path, with the facility's scope; an application built without the
// fs facility admits nothing.
Result<FsScopeMatch> check_scope(const Invocation& call, const std::filesystem::path& path, FsAccess access);

// Bytes as the page sends them: beside the arguments, where the key is then absent (the page
// API's way for large bytes, used where the call holds them), or as the key's value, the bridge's
// bytes marker {"$weft_bytes": <base64>} (the page API's way for small ones) or an array of
// numbers 0-255, decoded here.
class PageBytes {
 public:
  explicit PageBytes(std::span<const std::uint8_t> beside) : view_(beside) {}
  explicit PageBytes(std::vector<std::uint8_t> decoded) : decoded_(std::move(decoded)), view_(decoded_) {}
  PageBytes(PageBytes&& other) noexcept = default;
  std::span<const std::uint8_t> bytes() const { return view_; }

 private:
  std::vector<std::uint8_t> decoded_;
  std::span<const std::uint8_t> view_;
};
Result<PageBytes> bytes_argument(const Invocation& call, std::string_view key);

// A whole number argument in [0, limit].
Result<std::uint64_t> count_argument(const Invocation& call, std::string_view key, std::uint64_t limit);

// "<command> <path>: <message>"; a refusal of the scope ("forbidden path: …") stands as it is.
Error failure(std::string_view command, const std::filesystem::path& path, const Error& error);

// The text of bytes that should be UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace weft::facilities::fs_detail
