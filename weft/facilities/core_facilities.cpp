#include "core_facility_parts.h"
#include "weft/facilities.h"

namespace weft::facilities {

// The shell's own facilities in the order they are installed.
std::vector<Facility> core_facilities() {
  std::vector<Facility> list;
  list.push_back(path_facility());
  list.push_back(event_facility());
  list.push_back(window_facility());
  list.push_back(webview_facility());
  list.push_back(app_facility());
  list.push_back(resources_facility());
  list.push_back(image_facility());
  list.push_back(menu_facility());
  list.push_back(tray_facility());
  return list;
}

}  // namespace weft::facilities
