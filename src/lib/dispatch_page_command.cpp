#include "dispatch_page_command.h"

#include <array>
#include <string_view>

#include "page_commands.h"

namespace tessivar {
namespace {

struct PageCommand {
  std::string_view name;
  void (*run)(weft::Invocation&);
};

constexpr std::array page_commands{
    PageCommand{"cmd_target_url", cmd_target_url},
    PageCommand{"cmd_read_dropped_file", cmd_read_dropped_file},
    PageCommand{"cmd_start_backup_watch", cmd_start_backup_watch},
    PageCommand{"cmd_stop_backup_watch", cmd_stop_backup_watch},
};

}  // namespace

bool dispatch_page_command(weft::Invocation& call) {
  for (const PageCommand& command : page_commands) {
    if (command.name == call.command()) {
      command.run(call);
      return true;
    }
  }
  return false;
}

}  // namespace tessivar
