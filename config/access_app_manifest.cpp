#include "access_table.h"

namespace tessivar::access {
namespace {

// The page commands the application itself answers.
constexpr std::string_view page_commands[] = {
    "cmd_read_dropped_file", "cmd_start_backup_watch", "cmd_stop_backup_watch", "cmd_target_url"};

}  // namespace

// An allow and a deny permission per page command, and no default set: the grants name the
// commands one by one.
weft::PermissionManifest build_app_manifest() {
  weft::PermissionManifest manifest;
  for (const std::string_view& command : page_commands) {
    const std::span<const std::string_view> one(&command, 1);
    weft::insert_permission(manifest, allowing(allow_identifier(command), one));
    weft::insert_permission(manifest, denying(deny_identifier(command), one));
  }
  return manifest;
}

}  // namespace tessivar::access
