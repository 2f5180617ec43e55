// The updater facility: its settings section, read and checked when the application is built,
// for whoever builds an updater from it (the app's update task).
#include <memory>

#include "weft/facilities.h"
#include "weft/updater.h"

namespace weft::facilities {

// A section of the wrong shape stops the start; whether an updater can be built from it is for
// the one who builds it to learn.
Facility updater() {
  Facility facility{"updater", {}, {}, {}};
  facility.setup = [](const AppHandle& app, const Json& settings) -> Status {
    if (Status checked = check_updater_section(settings); !checked) return checked;
    app.manage_state(std::make_shared<UpdaterSettings>(UpdaterSettings{settings}));
    return {};
  };
  return facility;
}

}  // namespace weft::facilities
