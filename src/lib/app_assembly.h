#pragma once

#include "weft/app.h"
#include "weft/context.h"

namespace tessivar {

// The builder with everything the program joins to the shell, in this order: the nine facilities
// ("shell", "opener", "fs", "os", "process", "updater", "dialog", "notification", "deep-link"),
// `BackupState` created empty, the page-command handler and the setup step.
weft::Builder assemble_application(const weft::PlatformServices& services);

// Builds the configuration on a thread of its own with an 8 MiB stack and waits for it; a thread
// that cannot be created is fatal.
weft::GeneratedContext build_context_on_thread();

}  // namespace tessivar
