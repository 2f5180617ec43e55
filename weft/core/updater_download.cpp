/*
 * Downloads a release's package with the updater's HTTP client, forwarding progress to the caller
 * only for a 2xx response. It returns the body, or an error for a failed request or any other
 * status.
 */
#include <string>

#include "weft/updater.h"

namespace weft {
namespace {

bool delivers(long status) { return status >= 200 && status <= 299; }

}  // namespace

Result<std::vector<std::uint8_t>> download_update(const Updater& updater, const Release& release,
                                                  const DownloadProgress& progress) {
  HttpRequest request;
  bool delivering = false;
  // Progress starts only after a 2xx status, and the delivering flag keeps chunks of any other
  // response from being reported.
  request.on_response = [&](long status, std::optional<std::uint64_t> length) {
    delivering = delivers(status);
    if (delivering && progress.started) progress.started(length);
  };
  request.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    if (delivering && progress.chunk) progress.chunk(chunk.size());
  };
  request.url = release.download_url;
  request.headers = release.headers;
  // An Accept header already in the release's headers is kept; otherwise the package is requested
  // as raw bytes.
  if (!has_header(request.headers, "Accept")) {
    request.headers.emplace_back("Accept", "application/octet-stream");
  }
  auto response = HttpClient(updater.http).get(request);
  if (!response) return response.error();
  if (!delivers(response->status)) {
    return make_error("Download request failed with status: " + std::to_string(response->status));
  }
  return std::move(response->body);
}

}  // namespace weft
