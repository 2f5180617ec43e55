#pragma once

#include <string>

#include "weft/app.h"

namespace tessivar {

// The web application's address: `TESSIVAR_TARGET_URL` when it is set and valid UTF-8 (used
// unchanged, even when empty), else the product's web origin; every trailing "/" removed, then
// "/app?platform=" and the operating system's name. The variable is read on every call.
std::string target_url(const weft::PlatformServices& services);

// `cmd_target_url`: answers target_url().
void cmd_target_url(weft::Invocation& call);

// `cmd_read_dropped_file`: the whole file at `path` in padded standard base64; "read {path}: {why}"
// when it cannot be opened, held in memory or read.
void cmd_read_dropped_file(weft::Invocation& call);

// `cmd_start_backup_watch`: watches `folder` (missing or null: the user's Pictures folder) and
// every folder below it in place of the running watch; answers the folder's text. A failed start
// leaves the running watch as it was.
void cmd_start_backup_watch(weft::Invocation& call);

// `cmd_stop_backup_watch`: ends the running watch, if any; answers null.
void cmd_stop_backup_watch(weft::Invocation& call);

}  // namespace tessivar
