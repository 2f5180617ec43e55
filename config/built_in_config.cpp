#include "built_in_config.h"

#include "content_security_policy.h"
#include "deployment_settings.h"
#include "facility_settings.h"
#include "weft/url.h"

namespace tessivar {

weft::WindowSettings main_window_settings() {
  weft::WindowSettings window;
  window.label = "main";
  window.url = "index.html";
  window.title = product_name;
  window.width = 1280.0;
  window.height = 820.0;
  window.min_width = 820.0;
  window.min_height = 600.0;
  window.center = true;
  // Drops go to the page, which reads the dropped files itself.
  window.drag_drop_enabled = false;
  return window;
}

weft::BuiltInConfig built_in_config() {
  weft::BuiltInConfig config;
  config.product_name = product_name;
  config.version = product_version;
  config.identifier = product_identifier;
  config.windows.push_back(main_window_settings());
  config.content_security_policy = content_security_policy();
  config.with_global_page_api = true;
  config.dev_url = weft::parse_url("https://" + std::string(deployment::web_host) + "/app?platform=macos").unwrap();
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.facility_settings = facility_settings();
  return config;
}

}  // namespace tessivar
