// What the core needs from the operating system's process services; one implementation per
// platform (weft/linux/services).
#pragma once

#include <string>
#include <vector>

namespace weft::detail {

// The process's command-line arguments, the program path first.
std::vector<std::string> read_process_arguments();

// Replaces this process with a new run of the same program and arguments; never returns (a
// failure to start it is fatal).
[[noreturn]] void restart_process(const std::vector<std::string>& args);

}  // namespace weft::detail
