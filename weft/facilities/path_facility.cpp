// "plugin:path|…": the base directories by the page's BaseDirectory numbers, and the path text
// helpers. Only texts are worked on here; nothing is looked up on disk but the current folder.
#include "core_facility_parts.h"
#include "fs_arguments.h"
#include "weft/text.h"

namespace weft::facilities {
namespace {

namespace stdfs = std::filesystem;

// Path results are turned into page text through the application's services, not by the path's own
// string conversion.
std::string text_of(const Invocation& call, const stdfs::path& path) { return call.app().services().path_to_text(path); }

// "/a/b/" is "/a/b"; the root stays itself.
stdfs::path without_trailing_separator(stdfs::path path) {
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

// The work is lexical only, trailing separators are dropped, and the result is never empty:
// normal("a/b/../c/") folds to "a/c/" and is trimmed to "a/c", while an empty input gives ".".
stdfs::path normal(const stdfs::path& path) {
  if (path.empty()) return ".";
  stdfs::path result = without_trailing_separator(path.lexically_normal());
  return result.empty() ? stdfs::path(".") : result;
}

// One non-string item rejects the whole list, and the message quotes that item as dumped.
Result<std::vector<std::string>> text_list(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_array()) return call.invalid_argument(key, "expected a list of paths");
  std::vector<std::string> texts;
  for (const Json& item : *value) {
    if (!item.is_string()) return call.invalid_argument(key, "expected a list of paths, found " + item.dump());
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Maps the page's BaseDirectory number to a system folder, then appends the optional "path" and
// normalises the result; a missing or empty "path" returns the folder unnormalised.
void resolve_directory(Invocation& call) {
  Result<Json> number = call.json_argument("directory");
  if (!number) return call.answer(number.error());
  const std::optional<BaseDirectory> directory =
      number->is_number_integer() ? base_directory_by_page_number(number->get<long long>()) : std::nullopt;
  if (!directory) return call.answer(call.invalid_argument("directory", "not a BaseDirectory: " + number->dump()));
  std::optional<stdfs::path> folder = fs_detail::base_directory(call.app(), *directory);
  // A known BaseDirectory that has no folder on this system is a rejection, not an invalid
  // argument.
  if (!folder) return call.reject("unknown path: the system has no folder for this BaseDirectory");
  Result<std::optional<std::string>> below = call.optional_text_argument("path");
  if (!below) return call.answer(below.error());
  if (*below && !(*below)->empty()) *folder = normal(*folder / **below);
  call.resolve(text_of(call, *folder));
}

void resolve(Invocation& call) {
  Result<std::vector<std::string>> paths = text_list(call, "paths");
  if (!paths) return call.answer(paths.error());
  stdfs::path result;
  // From the last path back to the first absolute one, as a shell's `cd` would take them.
  for (auto it = paths->rbegin(); it != paths->rend() && !result.is_absolute(); ++it) {
    // Prepending keeps later parts: for ["a", "/b", "c", ""] the empty part is skipped, "c" gives
    // "c", then "/b" gives "/b/c", which is absolute, so "a" is never read.
    if (!it->empty()) result = stdfs::path(*it) / result;
  }
  // If no part is absolute, including when the list is empty, the result is anchored at the
  // process's current folder.
  if (!result.is_absolute()) {
    std::error_code error;
    const stdfs::path current = stdfs::current_path(error);
    if (error) return call.reject("resolve: the current folder is unknown: " + error.message());
    result = current / result;
  }
  call.resolve(text_of(call, normal(result)));
}

void normalize(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.answer(path.error());
  call.resolve(text_of(call, normal(*path)));
}

void join(Invocation& call) {
  Result<std::vector<std::string>> paths = text_list(call, "paths");
  if (!paths) return call.answer(paths.error());
  stdfs::path result;
  for (const std::string& part : *paths) {
    // Joined as texts: a later absolute part does not replace what came before.
    if (part.empty()) continue;
    // Parts are glued with "/", so ["a", "/b"] makes "a//b", which normal turns into "a/b" rather
    // than "/b".
    result = result.empty() ? stdfs::path(part) : stdfs::path(result.native() + "/" + part);
  }
  // An empty or all-empty list leaves result empty, which normal answers as ".".
  call.resolve(text_of(call, normal(result)));
}

void dirname(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.answer(path.error());
  const stdfs::path trimmed = without_trailing_separator(*path);
  // An empty input is rejected here rather than answered as ".".
  if (trimmed.empty()) return call.reject("dirname: the path is empty");
  // After trimming, "a/b/" gives "a"; a root such as "/" has no relative path and is its own
  // answer; a bare "b" has an empty parent, which is answered as ".".
  const stdfs::path parent = trimmed.has_relative_path() ? trimmed.parent_path() : trimmed;
  call.resolve(text_of(call, parent.empty() ? stdfs::path(".") : parent));
}

void extname(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.answer(path.error());
  const std::optional<std::string> extension = path_extension(without_trailing_separator(*path));
  // An absent or empty extension rejects instead of resolving to an empty text.
  if (!extension || extension->empty()) return call.reject("extname: `" + *path + "` has no extension");
  call.resolve(*extension);
}

void basename(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.answer(path.error());
  Result<std::optional<std::string>> ext = call.optional_text_argument("ext");
  if (!ext) return call.answer(ext.error());
  const stdfs::path trimmed = without_trailing_separator(*path);
  // A path that has no file name after trimming, such as the root "/", is rejected.
  if (!trimmed.has_filename()) return call.reject("basename: `" + *path + "` names no file");
  std::string name = text_of(call, trimmed.filename());
  // The suffix is cut only from a longer name, so basename("txt", "txt") stays "txt" instead of
  // becoming empty.
  if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
    name.resize(name.size() - (*ext)->size());
    // basename("a/report.txt", "txt") is "report", as with ".txt".
    if ((*ext)->front() != '.' && name.ends_with('.')) name.pop_back();
  }
  call.resolve(name);
}

void is_absolute(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.answer(path.error());
  call.resolve(stdfs::path(*path).is_absolute());
}

}  // namespace

Facility path_facility() {
  Facility facility{"path", {}, {}, {}};
  facility.commands = {
      {"resolve_directory", resolve_directory}, {"resolve", resolve},   {"normalize", normalize},
      {"join", join},                           {"dirname", dirname},   {"extname", extname},
      {"basename", basename},                   {"is_absolute", is_absolute},
  };
  return facility;
}

}  // namespace weft::facilities
