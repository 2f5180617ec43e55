// Reading files whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "weft/result.h"

namespace weft {

// The file's whole content, read until the system reports its end (also when it grows meanwhile).
// Errors are described as the system words them, "No such file or directory (os error 2)", or as
// "out of memory" when the content cannot be held, or as "not a regular file" for a pipe, socket
// or device, which is refused without waiting on it.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace weft
