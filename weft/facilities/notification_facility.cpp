// The notification facility. Its page commands are not built yet: a call answers that the
// command is not found.
#include "page_script_template.h"
#include "weft/facilities.h"
#include "weft_facility_js.h"

namespace weft::facilities {

Facility notification(const PlatformServices& services) {
  const Json platform(std::string(services.platform_name()));
  return Facility{"notification", fill_page_script(facility_js::notification_platform, "\"@WEFT_PLATFORM@\"", platform),
                  {}, {}};
}

}  // namespace weft::facilities
