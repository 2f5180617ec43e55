/*
 * Serves own-content files and adds the sources a page needs to its Content Security Policy. An
 * HTML page first has its nonce placeholders replaced by fresh nonces. The policy is then split
 * into directives, and the page's listed hashes and the nonces are appended to script-src and
 * style-src before the directives are joined again. A missing script-src or style-src is created
 * as a copy of default-src plus the new sources. With no default-src, those sources are not added
 * at all.
 */
#include <sodium.h>

#include <array>

#include "weft/own_content.h"
#include "weft/result.h"

namespace weft {
namespace {

bool is_policy_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_policy_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_policy_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

struct Directive {
  std::string name;  // in lower case
  std::string text;  // as written: the name and its sources
};

// Splits on every semicolon. The name is the first run of non-space characters, lower-cased for
// lookup, while text keeps the original spelling. "Script-SRC 'self'; ;" gives one directive named
// script-src, and empty pieces are skipped.
std::vector<Directive> directives_of(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const std::string_view text = trimmed(policy.substr(start, end - start));
    if (!text.empty()) {
      std::size_t name_end = 0;
      while (name_end < text.size() && !is_policy_space(text[name_end])) ++name_end;
      directives.push_back({lower_ascii(text.substr(0, name_end)), std::string(text)});
    }
    start = end + 1;
  }
  return directives;
}

// The pointer points into the vector, so a later push_back may invalidate it.
Directive* find_directive(std::vector<Directive>& directives, std::string_view name) {
  for (Directive& directive : directives) {
    if (directive.name == name) return &directive;
  }
  return nullptr;
}

void add_sources(std::vector<Directive>& directives, std::string_view name,
                 const std::vector<std::string>& sources) {
  // With no extra sources the directive is left untouched, even when it is missing.
  if (sources.empty()) return;
  Directive* directive = find_directive(directives, name);
  if (!directive) {
    const Directive* fallback = find_directive(directives, "default-src");
    if (!fallback) return;
    // The fallback's sources are copied into a string before push_back, which may reallocate and
    // leave fallback dangling.
    const std::string fallback_sources = fallback->text.substr(fallback->name.size());
    // With "default-src 'self'" and name script-src, this appends a new last directive "script-src
    // 'self'", which then gets the sources.
    directives.push_back({std::string(name), std::string(name) + fallback_sources});
    directive = &directives.back();
  }
  for (const std::string& source : sources) {
    directive->text += ' ';
    directive->text += source;
  }
}

// Every placeholder of one kind gets the same nonce; none is made when the page has none.
std::optional<std::string> replace_placeholder(std::vector<std::uint8_t>& body, std::string_view placeholder,
                                               const std::function<std::string()>& nonce) {
  // The view points into body, which is replaced only after the search has finished.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  std::size_t found = text.find(placeholder);
  if (found == std::string_view::npos) return std::nullopt;
  // The nonce is made once, at the first match, and shared by every occurrence.
  const std::string value = nonce();
  std::vector<std::uint8_t> replaced;
  replaced.reserve(body.size() + value.size());
  std::size_t copied = 0;
  while (found != std::string_view::npos) {
    replaced.insert(replaced.end(), body.begin() + copied, body.begin() + found);
    replaced.insert(replaced.end(), value.begin(), value.end());
    copied = found + placeholder.size();
    found = text.find(placeholder, copied);
  }
  replaced.insert(replaced.end(), body.begin() + copied, body.end());
  body = std::move(replaced);
  return value;
}

void secure_page(OwnContentResponse& response, const AssetAccess& assets, std::string_view policy,
                 const std::function<std::string()>& nonce) {
  const std::optional<std::string> style_nonce =
      replace_placeholder(response.body, style_nonce_placeholder, nonce);
  const std::optional<std::string> script_nonce =
      replace_placeholder(response.body, script_nonce_placeholder, nonce);
  // Placeholders are replaced even when there is no policy, so no placeholder text reaches the
  // page.
  if (policy.empty()) return;
  PolicySources sources;
  // Each hash goes to the script or style sources by its kind.
  for (const CspHash& hash : assets.page_hashes(response.key)) {
    (hash.kind == CspHash::Kind::script ? sources.script : sources.style).emplace_back(hash.text);
  }
  // Nonces follow the hashes, in the form 'nonce-<value>'.
  if (script_nonce) sources.script.push_back("'nonce-" + *script_nonce + "'");
  if (style_nonce) sources.style.push_back("'nonce-" + *style_nonce + "'");
  response.content_security_policy = add_policy_sources(policy, sources);
}

}  // namespace

std::string add_policy_sources(std::string_view policy, const PolicySources& extra) {
  std::vector<Directive> directives = directives_of(policy);
  add_sources(directives, "script-src", extra.script);
  add_sources(directives, "style-src", extra.style);
  std::string text;
  for (const Directive& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.text;
  }
  return text;
}

std::string make_csp_nonce() {
  if (sodium_init() < 0) fatal("libsodium could not be initialised");
  std::array<std::uint8_t, 16> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  // 16 bytes encode to 24 base64 characters; sodium_base64_ENCODED_LEN also counts the terminating
  // NUL that the string constructor stops at.
  std::array<char, sodium_base64_ENCODED_LEN(16, sodium_base64_VARIANT_ORIGINAL)> text;
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  return std::string(text.data());
}

std::optional<OwnContentResponse> serve_own_content(const AssetAccess& assets, std::string_view policy,
                                                    std::string_view request_path,
                                                    const std::function<std::string()>& nonce) {
  // The first candidate the assets hold wins, and its key is the one recorded, so a fallback
  // serves under the key "/index.html".
  for (std::string& key : own_content_candidates(request_path)) {
    std::optional<std::vector<std::uint8_t>> body = assets.get(key);
    if (!body) continue;
    OwnContentResponse response;
    response.content_type = std::string(content_type_for_path(key));
    response.key = std::move(key);
    response.body = std::move(*body);
    // Only text/html bodies get nonces and a policy; other types go out exactly as stored.
    if (response.content_type == "text/html") secure_page(response, assets, policy, nonce);
    return response;
  }
  return std::nullopt;
}

}  // namespace weft
