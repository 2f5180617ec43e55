// The application updater: a release manifest checked against the running version, the package
// downloaded over HTTPS, its minisign signature checked against the configured public key, and
// the new program put in place of the running one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/http_client.h"
#include "weft/json.h"
#include "weft/result.h"
#include "weft/semver.h"

namespace weft {

// The updater's own name and version, sent as its User-Agent.
inline constexpr std::string_view updater_name = "weft-updater";
inline constexpr std::string_view updater_version = "0.1.0";

struct Updater {
  std::vector<std::string> endpoints;  // https addresses of the release manifest, tried in order
  std::string pubkey;                  // base64 of a minisign public-key file
  SemVer current_version;
  std::string target;
  HttpHeaders headers;                 // sent with the manifest and the package requests
  std::vector<std::string> current_exe_args;
  std::function<void()> on_before_exit;
  HttpClientSettings http;
  // The program file that installing replaces; nothing means the running program.
  std::optional<std::filesystem::path> install_path;
};

// What the caller adds to the configured settings.
struct UpdaterOptions {
  SemVer current_version;
  std::vector<std::string> current_exe_args;
  std::function<void()> on_before_exit;
  HttpHeaders headers;
  // The release manifest's key for the running system (PlatformServices::update_target).
  std::string target;
};

// The section's shape: null (no settings), or an object whose "endpoints" are URLs, whose
// "pubkey" is a text and whose "timeout" is a positive number of seconds. What an updater needs beyond that is build_updater's to check.
Status check_updater_section(const Json& settings);

// Builds the updater from its settings section ({"endpoints": [...], "pubkey": "...", and
// optionally "timeout": the most seconds a request may take}; other keys are ignored). An error when no endpoint is configured, an endpoint is not an https address, or
// the public key is missing.
Result<Updater> build_updater(const Json& settings, UpdaterOptions options);

struct Release {
  SemVer version;
  std::string notes;
  std::optional<std::string> pub_date;
  std::string target;
  std::string download_url;
  std::string signature;  // base64 of a minisign signature file
  HttpHeaders headers;
};

// Reads a release manifest: {"version", "notes", "pub_date", "platforms": {target: {"url",
// "signature"}}}. A release only when its version (a leading "v" allowed) is newer than `current`.
Result<std::optional<Release>> parse_release_manifest(std::string_view body, const SemVer& current,
                                                      std::string_view target);

// Fetches the manifest from the first endpoint that answers with a readable one.
Result<std::optional<Release>> check_for_update(const Updater& updater);

// What a download tells as it goes: the length the server announced (nothing when it announced
// none) once the package starts to arrive, then the length of each chunk.
struct DownloadProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
};

// One GET of the package; the whole body in memory. Progress is told only for a response that
// delivers the package (a status from 200 to 299).
Result<std::vector<std::uint8_t>> download_update(const Updater& updater, const Release& release,
                                                  const DownloadProgress& progress = {});

Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                               std::string_view pubkey_base64);

// A package whose signature has been checked; only verify_update makes one, so nothing unchecked
// reaches the installer.
class VerifiedUpdate {
 public:
  const SemVer& version() const { return version_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  friend Result<VerifiedUpdate> verify_update(const Updater&, const Release&, std::vector<std::uint8_t>);
  VerifiedUpdate(SemVer version, std::vector<std::uint8_t> bytes)
      : version_(std::move(version)), bytes_(std::move(bytes)) {}
  SemVer version_;
  std::vector<std::uint8_t> bytes_;
};

Result<VerifiedUpdate> verify_update(const Updater& updater, const Release& release,
                                     std::vector<std::uint8_t> bytes);

// Installing is the platform's: PlatformServices::install_update.

}  // namespace weft
