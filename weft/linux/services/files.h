// Reading files whole.
#pragma once

#include <filesystem>

#include "weft/file_content_sink.h"
#include "weft/result.h"

namespace weft {

// The file's whole content, read until the system reports its end (also when it grows meanwhile),
// handed to `sink` a piece at a time. Errors are described as the system words them, "No such
// file or directory (os error 2)", or as "out of memory" when the read's own piece cannot be had,
// or as "not a regular file" for a pipe, socket or device, which is refused without waiting on
// it; or they are the sink's.
Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink);

}  // namespace weft
