#include "inotify_watcher.h"
#include "linux_services.h"
#include "weft/json.h"

namespace weft::linux_services {

std::string describe(const WatcherError& error) {
  if (error.paths.empty()) return error.message;
  Json paths = Json::array();
  for (const std::filesystem::path& path : error.paths) paths.push_back(path_to_text_lossy(path));
  return error.message + " about " + paths.dump();
}

}  // namespace weft::linux_services
