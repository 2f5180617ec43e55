// Where a file's content goes as it is read (PlatformServices::read_whole_file): its size as the
// system reports it first, then its bytes a piece at a time, in order, so a reader that makes
// something of them (an answer's base64, say) need not hold the file whole.
#pragma once

#include <cstdint>
#include <span>

#include "weft/result.h"

namespace weft {

class FileContentSink {
 public:
  virtual ~FileContentSink() = default;
  // Before the first piece: the size the system reports, or 0 when it reports none; the content
  // may still turn out longer or shorter. An error ends the read with it.
  virtual Status expect_size(std::uint64_t byte_count) = 0;
  // The next piece of the content; an error ends the read with it.
  virtual Status take(std::span<const std::uint8_t> piece) = 0;
};

}  // namespace weft
