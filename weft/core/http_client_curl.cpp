/*
 * Performs HTTPS GET requests through libcurl. `HttpClient::get` builds the header list, allows
 * only https for the first request and for redirects with peer and host checks, then points both
 * libcurl callbacks at one `Transfer` on its stack. `on_header` keeps the headers of the last
 * response in a redirect chain, and `on_body` appends the body, enforces `max_body_bytes` and
 * passes each chunk on. `tell_response` reports status and announced length once, before the first
 * chunk, or after the transfer when the body is empty. A callback that fails records why in
 * `Transfer::failure`, and that reason wins over libcurl's own error.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "weft/http_client.h"

namespace weft {
namespace {

// Capacity reserved up front from an announced length; beyond it the buffer just grows, so a
// server that announces an absurd length cannot make us allocate it before sending anything.
constexpr curl_off_t max_reserved_bytes = curl_off_t{1} << 30;

// The static is initialised once, even across threads, so a failed global init is cached and never
// retried.
bool ensure_curl() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool iequals(std::string_view a, std::string_view b) {
  // The four-iterator `std::equal` returns false when the lengths differ; case is folded one byte
  // at a time.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_token_char(char c) {
  // Accepts letters, digits and the listed punctuation, so a colon, space, CR or LF can never
  // appear in a name.
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A name or value that could end the header line early would let it smuggle in other headers.
bool is_valid_header(std::string_view name, std::string_view value) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char) &&
         value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  // Text that is all whitespace gives an empty view.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The state that both callbacks reach through libcurl's user pointer; a callback stores a reason
// in `failure` and returns 0 to abort the transfer.
struct Transfer {
  CURL* handle = nullptr;
  const HttpRequest* request = nullptr;
  HttpResponse response;
  std::optional<std::string> failure;
  bool response_told = false;

  void tell_response() {
    if (response_told) return;
    // The flag is set even when there is no callback, so the report happens at most once.
    response_told = true;
    if (!request->on_response) return;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // libcurl reports -1 when no length was announced, and that becomes `std::nullopt`.
    request->on_response(status, announced >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(announced))
                                                : std::nullopt);
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Each call carries one header line with its line ending, which `trim` removes; the blank
  // closing line has no colon and is skipped.
  const std::string_view line(data, size * count);
  try {
    // Each response of a redirect chain starts with its status line; keep the last one's headers.
    if (line.starts_with("HTTP/")) {
      transfer.response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      transfer.response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
    }
  } catch (const std::bad_alloc&) {
    transfer.failure = "out of memory";
    return 0;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto& body = transfer.response.body;
  const std::size_t length = size * count;
  const std::optional<std::size_t>& max_body_bytes = transfer.request->max_body_bytes;
  // Every append passes this check, so `body.size()` never exceeds the limit and the subtraction
  // cannot wrap. With a limit of 100, a body of 90 and a chunk of 20: 20 > 10, so the transfer
  // fails.
  if (max_body_bytes && length > *max_body_bytes - body.size()) {
    transfer.failure = "response body larger than " + std::to_string(*max_body_bytes) + " bytes";
    return 0;
  }
  // Called before the first append, so `on_response` always comes before `on_chunk`.
  transfer.tell_response();
  try {
    if (body.empty()) {
      curl_off_t announced = -1;
      curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      // Reserves only on the first chunk: an announced 5 GiB reserves 1 GiB, and the buffer grows
      // beyond that as data arrives.
      if (announced > 0) body.reserve(static_cast<std::size_t>(std::min(announced, max_reserved_bytes)));
    }
    body.insert(body.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    transfer.failure = "out of memory";
    return 0;
  }
  if (transfer.request->on_chunk) {
    // Gets the bytes just appended; the whole body is still collected in `response.body` as well.
    transfer.request->on_chunk(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length));
  }
  return length;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

// Compares header names case-insensitively; values are not looked at.
bool has_header(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return iequals(header.first, name); });
}

Result<HttpResponse> HttpClient::get(const HttpRequest& request) const {
  if (!ensure_curl()) return make_error("HTTP client could not be initialised");
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return make_error("HTTP client could not be initialised");
  CURL* handle = easy.get();

  std::unique_ptr<curl_slist, ListDeleter> header_list;
  for (const auto& [name, value] : request.headers) {
    // The first invalid header ends the call before anything is sent.
    if (!is_valid_header(name, value)) return make_error("invalid request header: " + name);
    // curl drops a header given as "Name:"; "Name;" sends it with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // On failure the old list is untouched and `header_list` still frees it.
    curl_slist* extended = curl_slist_append(header_list.get(), line.c_str());
    if (!extended) return make_error("out of memory");
    // The returned head may be the pointer already held, and `reset` would free that old pointer,
    // so it is released first.
    static_cast<void>(header_list.release());
    header_list.reset(extended);
  }

  Transfer transfer;
  transfer.handle = handle;
  transfer.request = &request;
  // Zero-filled, so a first byte still at zero means libcurl wrote no message.
  char error_text[CURL_ERROR_SIZE] = {};

  // The safety of every download rests on these; a libcurl that refuses one is not used.
  const bool secured =
      curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      (!settings_.ca_file || curl_easy_setopt(handle, CURLOPT_CAINFO, settings_.ca_file->c_str()) == CURLE_OK);
  if (!secured) return make_error("HTTP client could not be secured");
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // Redirects are followed up to 10 times and, by the options above, stay on https.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  // Worker threads must not take signals for name-resolution time-outs.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
  if (settings_.timeout) {
    // Clamped to at least 1, because libcurl reads 0 as no time-out at all.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(settings_.timeout->count(), 1)));
  }
  if (request.max_body_bytes) {
    // Lets libcurl refuse a response whose announced size is too large; `on_body` still enforces
    // the limit when no size is announced.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body_bytes));
  }
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(handle);
  // Checked before `code`, because a callback that returns 0 makes libcurl report only a generic
  // write error.
  if (transfer.failure) return make_error("GET " + request.url + ": " + *transfer.failure);
  if (code != CURLE_OK) {
    // Prefers libcurl's detailed message and falls back to the generic text for the code.
    const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return make_error("GET " + request.url + ": " + detail);
  }
  // A body that is empty still had a response.
  transfer.tell_response();
  // Re-read after the transfer, so with redirects the status is that of the last response.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace weft
