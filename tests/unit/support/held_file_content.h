// A file's content as the platform's read hands it over, held whole, for the tests and
// benchmarks that want the content itself: `Held` is a byte vector or a text.
#pragma once

#include <cstdint>
#include <span>

#include "weft/file_content_sink.h"

namespace test_support {

template <class Held>
struct HeldFileContent final : weft::FileContentSink {
  weft::Status expect_size(std::uint64_t byte_count) override {
    content.reserve(static_cast<std::size_t>(byte_count));
    return {};
  }
  weft::Status take(std::span<const std::uint8_t> piece) override {
    content.insert(content.end(), piece.begin(), piece.end());
    return {};
  }
  Held content;
};

}  // namespace test_support
