/*
 * Formats a watcher error for display, turning each path into text through the caller's platform
 * function before listing the paths as JSON.
 */
#include "watcher_error_text.h"

#include "weft/json.h"

namespace weft::detail {

std::string describe_watcher_error(const WatcherError& error, std::string (*path_text)(const std::filesystem::path&)) {
  if (error.paths.empty()) return error.message;
  Json paths = Json::array();
  for (const std::filesystem::path& path : error.paths) paths.push_back(path_text(path));
  return error.message + " about " + paths.dump();
}

}  // namespace weft::detail
