/*
 * Validates the updater section of the settings and builds an Updater from it.
 * check_updater_section checks only shape: it accepts a null section, missing keys and any
 * parseable URL. build_updater requires a non-empty list of https endpoints with a host name and a
 * non-empty public key. It then moves in the caller's options and sets a fixed user agent and an
 * optional request timeout.
 */
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "weft/updater.h"
#include "weft/url.h"

namespace weft {
namespace {

// Downloads are only ever fetched over verified HTTPS, so an endpoint of another scheme is a
// configuration error rather than something to try.
bool is_https_address(std::string_view address) {
  const auto url = parse_url(address);
  return url.ok() && url->scheme() == "https" && !url->hostname().empty();
}

// Seconds, as a positive number; fractions are kept to the millisecond.
std::optional<std::chrono::milliseconds> request_timeout(const Json& seconds) {
  // Writing !(x > 0) also rejects NaN, and the upper bound is one year of seconds. The value is
  // rounded to the nearest millisecond, so 0.25 gives 250 ms.
  if (!seconds.is_number() || !(seconds.get<double>() > 0) || seconds.get<double>() > 86400.0 * 365) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds.get<double>() * 1000.0 + 0.5));
}

}  // namespace

Status check_updater_section(const Json& settings) {
  // A null section means no updater settings, which is valid; only a present section is checked.
  if (settings.is_null()) return {};
  if (!settings.is_object()) return make_error("updater: settings are not an object");
  if (const auto endpoints = settings.find("endpoints"); endpoints != settings.end()) {
    if (!endpoints->is_array()) return make_error("updater: `endpoints` is not a list");
    for (const auto& endpoint : *endpoints) {
      // Here any parseable URL passes; the https and host name requirement is applied only by
      // build_updater.
      if (!endpoint.is_string() || !parse_url(endpoint.get_ref<const std::string&>())) {
        return make_error("updater: endpoint is not a URL: " + endpoint.dump());
      }
    }
  }
  if (const auto pubkey = settings.find("pubkey"); pubkey != settings.end() && !pubkey->is_string()) {
    return make_error("updater: `pubkey` is not a text");
  }
  if (const auto timeout = settings.find("timeout"); timeout != settings.end() && !request_timeout(*timeout)) {
    return make_error("updater: `timeout` is not a positive number of seconds");
  }
  return {};
}

Result<Updater> build_updater(const Json& settings, UpdaterOptions options) {
  if (!settings.is_object()) return make_error("updater: settings are not an object");

  const auto endpoints = settings.find("endpoints");
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty()) {
    return make_error("updater: no endpoints configured");
  }
  Updater updater;
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string() || !is_https_address(endpoint.get_ref<const std::string&>())) {
      return make_error("updater: endpoint is not an https address: " + endpoint.dump());
    }
    // Endpoints are stored in the URL parser's href form rather than as written.
    updater.endpoints.push_back(parse_url(endpoint.get_ref<const std::string&>())->href());
  }

  const auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string() || pubkey->get_ref<const std::string&>().empty()) {
    return make_error("updater: no public key configured");
  }
  updater.pubkey = pubkey->get<std::string>();

  updater.current_version = std::move(options.current_version);
  updater.target = std::move(options.target);
  updater.headers = std::move(options.headers);
  updater.current_exe_args = std::move(options.current_exe_args);
  updater.on_before_exit = std::move(options.on_before_exit);
  // The user agent is built from updater_name and updater_version and is not taken from the
  // settings.
  updater.http.user_agent = std::string(updater_name) + "/" + std::string(updater_version);
  if (const auto timeout = settings.find("timeout"); timeout != settings.end()) {
    // A timeout that is given but invalid is an error; without one, http.timeout keeps the
    // Updater's default.
    updater.http.timeout = request_timeout(*timeout);
    if (!updater.http.timeout) return make_error("updater: `timeout` is not a positive number of seconds");
  }
  return updater;
}

}  // namespace weft
