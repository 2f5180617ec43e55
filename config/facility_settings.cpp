#include "facility_settings.h"

#include "deployment_settings.h"

namespace tessivar {

weft::FacilitySettings facility_settings(std::string_view release_manifest_url,
                                         std::string_view update_public_key) {
  weft::Json desktop = weft::Json::object();
  desktop["schemes"] = weft::Json::array({"tessivar"});
  weft::Json deep_link = weft::Json::object();
  deep_link["desktop"] = std::move(desktop);

  weft::Json updater = weft::Json::object();
  // The update facility takes no notice of "active"; the section carries it all the same.
  updater["active"] = true;
  updater["endpoints"] = weft::Json::array({std::string(release_manifest_url)});
  updater["pubkey"] = std::string(update_public_key);

  weft::FacilitySettings settings;
  settings.emplace("deep-link", std::move(deep_link));
  settings.emplace("updater", std::move(updater));
  return settings;
}

weft::FacilitySettings facility_settings() {
  return facility_settings(deployment::release_manifest_url, deployment::update_public_key);
}

}  // namespace tessivar
