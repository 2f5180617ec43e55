// What the core needs from the operating system's process services; one implementation per
// platform (weft/linux/services).
#pragma once

#include <string>
#include <vector>

#include "weft/result.h"

namespace weft::detail {

// The process's command-line arguments, the program path first.
std::vector<std::string> read_process_arguments();

// The file this process's program was started from, read at start: a restart starts that file
// again, so a program replaced in the meantime by an installed update is the one that runs.
std::string read_program_path();

// Starts the program with these arguments (the program path first) as a new process beside this
// one, with this process's environment and standard streams and none of its other open files.
Status start_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace weft::detail
