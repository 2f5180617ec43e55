/*
 * Maps each base directory to the variable that names it in path text and to the number a page
 * uses for it. Both lookups scan the same table and return the first exact, case-sensitive match,
 * or nothing. For example, "$APPDATA" and 14 both give app_data, while "$appdata", 0 and 24 give
 * nothing. `log` has no page number, so a number never finds it.
 */
#include "weft/base_directory.h"

#include <algorithm>
#include <array>

namespace weft {
namespace {

using enum BaseDirectory;

// The size must match the entries exactly. This order is also the order that
// `base_directory_names` exposes.
constexpr std::array<BaseDirectoryName, 24> names{{
    {audio, "$AUDIO", 1},
    {cache, "$CACHE", 2},
    {config, "$CONFIG", 3},
    {data, "$DATA", 4},
    {local_data, "$LOCALDATA", 5},
    {document, "$DOCUMENT", 6},
    {download, "$DOWNLOAD", 7},
    {picture, "$PICTURE", 8},
    {public_share, "$PUBLIC", 9},
    {video, "$VIDEO", 10},
    {resource, "$RESOURCE", 11},
    {temp, "$TEMP", 12},
    {app_config, "$APPCONFIG", 13},
    {app_data, "$APPDATA", 14},
    {app_local_data, "$APPLOCALDATA", 15},
    {app_cache, "$APPCACHE", 16},
    {app_log, "$APPLOG", 17},
    {desktop, "$DESKTOP", 18},
    {executable, "$EXE", 19},
    {font, "$FONT", 20},
    {home, "$HOME", 21},
    {runtime, "$RUNTIME", 22},
    {template_folder, "$TEMPLATE", 23},
    {log, "$LOG", std::nullopt},
}};

}  // namespace

std::span<const BaseDirectoryName> base_directory_names() { return names; }

std::optional<BaseDirectory> base_directory_by_variable(std::string_view variable) {
  const auto found = std::find_if(names.begin(), names.end(),
                                  [variable](const BaseDirectoryName& name) { return name.variable == variable; });
  if (found == names.end()) return std::nullopt;
  return found->directory;
}

// Numbers 1 to 23 each find exactly one directory.
std::optional<BaseDirectory> base_directory_by_page_number(long long number) {
  const auto found = std::find_if(names.begin(), names.end(),
                                  [number](const BaseDirectoryName& name) { return name.page_number == number; });
  if (found == names.end()) return std::nullopt;
  return found->directory;
}

}  // namespace weft
