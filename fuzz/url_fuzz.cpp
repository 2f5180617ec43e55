// Parses arbitrary bytes as a URL, alone and against a base, and checks that a parsed URL's
// serialisation parses back to the same serialisation.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "weft/url.h"

namespace {

void check_stable(const weft::Url& url) {
  // Touch every accessor, so that each one runs on odd URLs too.
  const std::string parts = url.protocol() + url.username() + url.password() + url.host() +
                            url.hostname() + url.port() + url.pathname() + url.search() +
                            url.hash() + url.origin() + url.href_without_fragment();
  (void)parts;
  const weft::Result<weft::Url> again = weft::parse_url(url.href());
  if (!again.ok() || again->href() != url.href()) {
    std::fprintf(stderr, "unstable URL: \"%s\" -> %s\n", url.href().c_str(),
                 again.ok() ? again->href().c_str() : again.error().message.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const weft::Url base =
      weft::parse_url("https://user:pass@example.com:8080/dir/file?query#fragment")
          .unwrap();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const weft::Result<weft::Url> url = weft::parse_url(input); url.ok()) check_stable(*url);
  if (const weft::Result<weft::Url> url = weft::parse_url(input, &base); url.ok()) {
    check_stable(*url);
  }
  return 0;
}
