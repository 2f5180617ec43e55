/*
 * Renders a watcher error as its message. When the error names paths, it adds "about" and a JSON
 * array of those paths.
 */
#include "weft/folder_watcher.h"
#include "weft/json.h"
#include "weft/text.h"

namespace weft {

std::string describe(const WatcherError& error) {
  if (error.paths.empty()) return error.message;
  Json paths = Json::array();
  for (const std::filesystem::path& path : error.paths) paths.push_back(path_to_text_lossy(path));
  return error.message + " about " + paths.dump();
}

}  // namespace weft
