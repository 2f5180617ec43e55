#include <cstdlib>

#include "deployment_settings.h"
#include "page_commands.h"
#include "weft/text.h"

namespace tessivar {

std::string target_url() {
  const char* variable = std::getenv("TESSIVAR_TARGET_URL");
  std::string base;
  if (variable != nullptr && weft::check_utf8(variable)) {
    base = variable;
  } else {
    base = std::string("https://") + deployment::web_host;
  }
  base.erase(base.find_last_not_of('/') + 1);
  return base + "/app?platform=" + std::string(weft::platform_name());
}

void cmd_target_url(weft::Invocation& call) { call.resolve(target_url()); }

}  // namespace tessivar
