// A small HTTPS client on libcurl: one GET at a time, the body collected in memory. Only https
// addresses are fetched, redirects included, and the server's certificate and host name are
// always verified.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
  // The longest a whole request may take; nothing: no limit.
  std::optional<std::chrono::milliseconds> timeout;
};

struct HttpRequest {
  std::string url;
  HttpHeaders headers;
  // A body longer than this is an error; nothing means no limit.
  std::optional<std::size_t> max_body_bytes;
  // Told as the final response's body arrives: once its status and the length the server
  // announced (nothing when it announced none), then each chunk as it is received. The body is
  // collected into the response all the same.
  std::function<void(long status, std::optional<std::uint64_t> length)> on_response;
  std::function<void(std::span<const std::uint8_t> chunk)> on_chunk;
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
