// A small HTTPS client on libcurl: one GET at a time, the body collected in memory. Only https
// addresses are fetched, redirects included, and the server's certificate and host name are
// always verified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "weft/result.h"

namespace weft {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header-name lookup.
bool has_header(const HttpHeaders& headers, std::string_view name);

struct HttpClientSettings {
  std::string user_agent;
  // A PEM file of trust anchors used in place of the system's store. Tests set it to trust
  // their own certificate authority; the product leaves it unset.
  std::optional<std::string> ca_file;
};

struct HttpRequest {
  std::string url;
  HttpHeaders headers;
  // A body longer than this is an error; nothing means no limit.
  std::optional<std::size_t> max_body_bytes;
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // of the final response, names as the server sent them
  std::vector<std::uint8_t> body;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

  // Any status is a response; only a failure to send or to receive is an error.
  Result<HttpResponse> get(const HttpRequest& request) const;

 private:
  HttpClientSettings settings_;
};

}  // namespace weft
