#include "core_facility_parts.h"
#include "weft/facilities.h"

namespace weft::facilities {

// The shell's own facilities in the order they are installed.
std::vector<Facility> core_facilities() {
  std::vector<Facility> list;
  list.push_back(path_facility());
  list.push_back(event_facility());
  list.push_back(Facility{"window", {}, {}, {}});
  list.push_back(Facility{"webview", {}, {}, {}});
  list.push_back(app_facility());
  list.push_back(resources_facility());
  list.push_back(Facility{"image", {}, {}, {}});
  list.push_back(Facility{"menu", {}, {}, {}});
  return list;
}

}  // namespace weft::facilities
