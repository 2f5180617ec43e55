// The updater facility: its settings section, read and checked when the application is built,
// the coordinator that every update goes through, and the page's commands.
#include <memory>

#include "updater_page_commands.h"
#include "weft/facilities.h"
#include "weft/update_coordinator.h"

namespace weft::facilities {

// A section of the wrong shape stops the start; whether an updater can be built from it is for
// the one who builds it to learn.
Facility updater(std::function<void(Updater&)> adjust) {
  Facility facility{"updater", {}, {}, {}};
  facility.setup = [adjust = std::move(adjust)](const AppHandle& app, const Json& settings) -> Status {
    if (Status checked = check_updater_section(settings); !checked) return checked;
    app.manage_state(std::make_shared<UpdaterSettings>(UpdaterSettings{settings, adjust}));
    app.manage_state(std::make_shared<UpdateCoordinator>(app.services()));
    return {};
  };
  facility.commands = updater_page_commands();
  return facility;
}

Result<Updater> build_app_updater(const AppHandle& app) {
  UpdaterOptions options;
  options.current_version = app.context().package_info.version;
  if (std::optional<SemVer> installed = app.state<UpdateCoordinator>().installed_version();
      installed && compare(*installed, options.current_version) > 0) {
    options.current_version = std::move(*installed);
  }
  options.current_exe_args = app.args();
  options.target = app.services().update_target();
  // An installer that ends the process asks for the shell's orderly end first.
  options.on_before_exit = [app] { app.exit(0); };
  const UpdaterSettings& settings = app.state<UpdaterSettings>();
  Result<Updater> updater = build_updater(settings.section, std::move(options));
  if (updater && settings.adjust) settings.adjust(*updater);
  return updater;
}

}  // namespace weft::facilities
