#include <string>

#include "weft/updater.h"

namespace weft {

Result<std::vector<std::uint8_t>> download_update(const Updater& updater, const Release& release) {
  HttpRequest request;
  request.url = release.download_url;
  request.headers = release.headers;
  if (!has_header(request.headers, "Accept")) {
    request.headers.emplace_back("Accept", "application/octet-stream");
  }
  auto response = HttpClient(updater.http).get(request);
  if (!response) return response.error();
  if (response->status < 200 || response->status > 299) {
    return make_error("Download request failed with status: " + std::to_string(response->status));
  }
  return std::move(response->body);
}

}  // namespace weft
