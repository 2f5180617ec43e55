/*
 * Builds the target address from an environment override or the deployment host, adds the platform
 * name, and answers it to a page command.
 */
#include "deployment_settings.h"
#include "page_commands.h"

namespace tessivar {

std::string target_url(const weft::PlatformServices& services) {
  std::string base = services.environment_text("TESSIVAR_TARGET_URL").value_or(std::string("https://") + deployment::web_host);
  base.erase(base.find_last_not_of('/') + 1);
  return base + "/app?platform=" + std::string(services.platform_name());
}

void cmd_target_url(weft::Invocation& call) { call.resolve(target_url(call.app().services())); }

}  // namespace tessivar
