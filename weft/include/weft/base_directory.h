// The folders a page names by variable ("$DOWNLOAD") in the fs scope and by number
// (BaseDirectory.Download) in the path and fs facilities. Which folder each one is on the running
// system is the platform's (PlatformServices::base_directory); this is the one table of names.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace weft {

enum class BaseDirectory {
  audio,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_folder,
  log,
};

struct BaseDirectoryName {
  BaseDirectory directory;
  std::string_view variable;          // "$DOWNLOAD"
  std::optional<int> page_number;     // the page API's BaseDirectory value; $LOG has none
};

std::span<const BaseDirectoryName> base_directory_names();
std::optional<BaseDirectory> base_directory_by_variable(std::string_view variable);
std::optional<BaseDirectory> base_directory_by_page_number(long long number);

}  // namespace weft
