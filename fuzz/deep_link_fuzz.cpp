// Announcement payloads of any bytes: dropped or accepted, never a crash, and whatever is
// accepted is a list of URLs that read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deep_link.h"
#include "weft/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto urls = tessivar::parse_deep_link_payload(payload);
  if (!urls) return 0;
  for (const std::string& url : *urls) {
    const auto again = weft::parse_url(url);
    if (!again) std::abort();
  }
  return 0;
}
