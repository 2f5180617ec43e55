// A page answer that is the base64 text of bytes (a file's content), written straight into the
// reply that carries it while the bytes come: the bytes are never held whole, and the text is
// never copied between its encoding and the reply.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "weft/file_content_sink.h"

namespace weft {

class Base64Answer;
namespace detail {
// The whole reply, the last bytes encoded with their padding.
std::string finish_reply(Base64Answer&& answer);
}  // namespace detail

class Base64Answer final : public FileContentSink {
 public:
  Base64Answer();
  // Reserves the reply for the text of that many bytes; "out of memory" when it cannot be had.
  Status expect_size(std::uint64_t byte_count) override;
  // Encodes the piece; the last one or two bytes of a piece wait for the next one's, so that
  // pieces of any length make the text of their bytes as one.
  Status take(std::span<const std::uint8_t> piece) override;

 private:
  friend std::string detail::finish_reply(Base64Answer&& answer);
  Status append_encoded(std::span<const std::uint8_t> whole_groups);

  std::string reply_;
  std::array<std::uint8_t, 3> waiting_{};
  std::size_t waiting_count_ = 0;
};

}  // namespace weft
