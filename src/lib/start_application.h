#pragma once

namespace tessivar {

// Assembles the application on the shell and runs its event loop; never returns.
[[noreturn]] void start_application();

}  // namespace tessivar
