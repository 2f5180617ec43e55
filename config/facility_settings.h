// The settings sections of the facilities that do not run on their defaults.
#pragma once

#include <string_view>

#include "weft/config.h"

namespace tessivar {

// "deep-link" (the application's URL scheme) and "updater" (where releases are announced and
// the key they are signed with); no other facility has a section.
weft::FacilitySettings facility_settings(std::string_view release_manifest_url,
                                         std::string_view update_public_key);

// The sections for this build's deployment settings.
weft::FacilitySettings facility_settings();

}  // namespace tessivar
