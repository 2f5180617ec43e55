// The shell's own content: the application's embedded pages, served from weft://localhost/.
// Portable on purpose, so every backend (and the headless one) serves and secures pages alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/assets.h"

namespace weft {

inline constexpr std::string_view own_content_scheme = "weft";
inline constexpr std::string_view own_content_host = "localhost";
// Every page of the shell's own content has an address that begins with this text.
inline constexpr std::string_view own_content_prefix = "weft://localhost/";

// A page carries these where it wants a fresh nonce per response.
inline constexpr std::string_view style_nonce_placeholder = "__WEFT_STYLE_NONCE__";
inline constexpr std::string_view script_nonce_placeholder = "__WEFT_SCRIPT_NONCE__";

// The address a window opens for its configured one: an absolute http(s) address stays as it
// is, anything else is an asset path of the shell's own content.
std::string window_start_url(std::string_view configured);

// True for an address of the shell's own content.
bool is_own_content_url(std::string_view url);

// The asset keys tried for a requested path, in order: the path itself (the empty path counts as
// "index.html"), the path + ".html", the path + "/index.html", then "/index.html". The path is
// percent-decoded and made into a key that begins with "/" and has one "/" between its parts;
// nothing else is done to it, since a key only ever names an entry of the asset table.
std::vector<std::string> own_content_candidates(std::string_view request_path);

// The media type by the key's extension; unknown ones are sent as bytes.
std::string_view content_type_for_path(std::string_view key);

// Adds sources to "script-src" and "style-src" of a policy text. A directive the policy lacks is
// made from its "default-src" sources; with neither there is no restriction to relax, and nothing
// is added (a lone hash would block what the policy allowed).
struct PolicySources {
  std::vector<std::string> script;
  std::vector<std::string> style;
};
std::string add_policy_sources(std::string_view policy, const PolicySources& extra);

// A fresh nonce: 16 random bytes in base64.
std::string make_csp_nonce();

struct OwnContentResponse {
  std::string key;  // the asset that is served
  std::string content_type;
  std::vector<std::uint8_t> body;
  // Set for an HTML page when the configuration has a policy.
  std::optional<std::string> content_security_policy;
};

// The response for a request of the shell's own content, or nothing when not even the start page
// is in the table. An HTML page gets fresh nonces for its placeholders, and, when `policy` is not
// empty, the policy with the page's hashes and those nonces added.
std::optional<OwnContentResponse> serve_own_content(
    const AssetAccess& assets, std::string_view policy, std::string_view request_path,
    const std::function<std::string()>& nonce = make_csp_nonce);

}  // namespace weft
