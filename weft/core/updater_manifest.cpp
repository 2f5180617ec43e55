/*
 * Fetches and parses the release manifest that says whether a newer version exists.
 * check_for_update tries each configured endpoint in order, with a limit on body size, and returns
 * the first manifest that parses. parse_release_manifest limits nesting depth before parsing and
 * validates the top-level fields. Only when the version is newer than the current one does it look
 * up the package for the target. A failure at one endpoint moves on to the next, and the last
 * failure is returned when none succeeds.
 */
#include <string>

#include "json_depth.h"
#include "weft/updater.h"

namespace weft {
namespace {

// A release manifest is a few hundred bytes; the limits keep a hostile or broken server from
// making the check hold or walk much more than that.
constexpr std::size_t max_manifest_bytes = std::size_t{1} << 20;
constexpr std::size_t max_manifest_depth = 16;

// An absent or null value gives an empty string, so callers treat empty as not given; any other
// non-string value is an error.
Result<std::string> optional_text(const Json& manifest, const char* key) {
  const auto found = manifest.find(key);
  if (found == manifest.end() || found->is_null()) return std::string();
  if (!found->is_string()) return make_error(std::string("release manifest: \"") + key + "\" is not a text");
  return found->get<std::string>();
}

Result<std::string> required_text(const Json& object, const char* key, std::string_view where) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return make_error(std::string(where) + ": no \"" + key + "\" text");
  }
  return found->get<std::string>();
}

}  // namespace

Result<std::optional<Release>> parse_release_manifest(std::string_view body, const SemVer& current,
                                                      std::string_view target) {
  // Depth is checked on the raw text, so a deeply nested body is refused before any of it is
  // built.
  if (detail::json_nests_deeper_than(body, max_manifest_depth)) return make_error("release manifest: nested too deeply");
  // Without exceptions, bad JSON comes back marked as discarded instead of throwing.
  const Json manifest = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return make_error("release manifest: not JSON");
  if (!manifest.is_object()) return make_error("release manifest: not an object");

  auto version_text = required_text(manifest, "version", "release manifest");
  if (!version_text) return version_text.error();
  std::string_view version_view = *version_text;
  // Release tags are often written "v1.2.3"; the version is the same.
  if (version_view.starts_with('v')) version_view.remove_prefix(1);
  auto version = parse_semver(version_view);
  if (!version) return make_error("release manifest: invalid version \"" + *version_text + "\"");

  auto notes = optional_text(manifest, "notes");
  if (!notes) return notes.error();
  auto pub_date = optional_text(manifest, "pub_date");
  if (!pub_date) return pub_date.error();
  // The platforms object is required even when no update is due, so a malformed manifest is
  // reported rather than read as up to date.
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) {
    return make_error("release manifest: no \"platforms\" object");
  }

  // An equal or older version is no update: an empty optional rather than an error, and the
  // target's entry is never examined.
  if (compare(*version, current) <= 0) return std::optional<Release>();

  const auto entry = platforms->find(target);
  if (entry == platforms->end() || !entry->is_object()) {
    return make_error("release manifest: no package for " + std::string(target));
  }
  const std::string where = "release manifest: " + std::string(target);
  auto url = required_text(*entry, "url", where);
  if (!url) return url.error();
  auto signature = required_text(*entry, "signature", where);
  if (!signature) return signature.error();

  Release release;
  release.version = std::move(*version);
  release.notes = std::move(*notes);
  // An absent or empty pub_date leaves release.pub_date unset.
  if (!pub_date->empty()) release.pub_date = std::move(*pub_date);
  release.target = std::string(target);
  release.download_url = std::move(*url);
  release.signature = std::move(*signature);
  return std::optional<Release>(std::move(release));
}

Result<std::optional<Release>> check_for_update(const Updater& updater) {
  const HttpClient client(updater.http);
  HttpRequest request;
  request.headers = updater.headers;
  if (!has_header(request.headers, "Accept")) request.headers.emplace_back("Accept", "application/json");
  request.max_body_bytes = max_manifest_bytes;

  Error last_error = make_error("updater: no endpoints configured");
  // With no endpoints the loop never runs and the initial error is returned. A transport failure,
  // a non-2xx status or a bad manifest replaces last_error and moves on.
  for (const auto& endpoint : updater.endpoints) {
    request.url = endpoint;
    auto response = client.get(request);
    if (!response) {
      last_error = response.error();
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      last_error = make_error("release manifest request failed with status: " + std::to_string(response->status));
      continue;
    }
    const std::string_view body(reinterpret_cast<const char*>(response->body.data()), response->body.size());
    auto release = parse_release_manifest(body, updater.current_version, updater.target);
    if (!release) {
      last_error = release.error();
      continue;
    }
    // The updater's headers are copied onto a found release, so the package download sends the
    // same headers as the manifest request.
    if (*release) (*release)->headers = updater.headers;
    return release;
  }
  return last_error;
}

}  // namespace weft
