/*
 * Maps configured start addresses and requested paths onto the shell's own content. Paths are
 * normalised into keys made of non-empty parts, each led by a slash. The keys are tried in a fixed
 * order of fallbacks and given a content type by their extension.
 */
#include <array>
#include <utility>

#include "url_internal.h"
#include "weft/own_content.h"

namespace weft {
namespace {

// "/a//b/" -> "/a/b"; "" and "/" -> "".
std::string joined_parts(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  // The <= takes a final segment that has no trailing slash, and empty segments from repeated
  // slashes add nothing.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      key += '/';
      key.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return key;
}

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> content_types{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"mp4", "video/mp4"},
}};

}  // namespace

std::string window_start_url(std::string_view configured) {
  // Absolute web addresses, matched without regard to case, pass through unchanged; anything else
  // is treated as a path in the own content.
  if (starts_with_ascii_case(configured, "https://") || starts_with_ascii_case(configured, "http://")) {
    return std::string(configured);
  }
  std::string key = joined_parts(configured);
  // The key's leading slash is dropped after the prefix: "/docs//a/" becomes the prefix plus
  // "docs/a", and an empty path gives the prefix plus "index.html".
  return std::string(own_content_prefix) + (key.empty() ? "index.html" : key.substr(1));
}

bool is_own_content_url(std::string_view url) { return url.starts_with(own_content_prefix); }

std::vector<std::string> own_content_candidates(std::string_view request_path) {
  std::string key = joined_parts(url_detail::percent_decode(request_path));
  if (key.empty()) key = "/index.html";
  // For "/docs" the order is "/docs", "/docs.html", "/docs/index.html", then "/index.html", so an
  // unknown path falls back to the main page.
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::string_view content_type_for_path(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::size_t dot = key.rfind('.');
  // A dot that appears only in a directory part, as in "/v1.2/readme", means there is no
  // extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view extension = key.substr(dot + 1);
  for (const auto& [known, type] : content_types) {
    // Equal length plus the case-folded prefix test makes a case-insensitive match of the whole
    // extension, so "PNG" finds image/png.
    if (extension.size() == known.size() && starts_with_ascii_case(extension, known)) return type;
  }
  return "application/octet-stream";
}

}  // namespace weft
