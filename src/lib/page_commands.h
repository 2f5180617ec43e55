#pragma once

#include <string>

#include "weft/app.h"

namespace tessivar {

// The web application's address: `TESSIVAR_TARGET_URL` when it is set and valid UTF-8 (used
// unchanged, even when empty), else the product's web origin; every trailing "/" removed, then
// "/app?platform=" and the operating system's name. The variable is read on every call.
std::string target_url();

// `cmd_target_url`: answers target_url().
void cmd_target_url(weft::Invocation& call);

}  // namespace tessivar
