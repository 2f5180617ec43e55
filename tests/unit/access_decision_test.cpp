/*
 * Tests is_command_allowed, which decides whether a command key may be called, given a CallOrigin
 * of window label, web-view label, the page's parsed address or null, and whether the page is the
 * application's own local content. The built-in table's cases grant keys to the window "main"
 * only, from local content or from the deployment host and its subdomains over HTTPS. A small
 * hand-built fixture covers web-view patterns and deny grants, and a table with remote URL
 * patterns covers matching of port and path. The last test checks insert_entry's return value and
 * the TextMap's key order.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "access_table.h"
#include "deployment_settings.h"
#include "weft/url.h"

namespace {

// A page's address as the bridge hands it to the decision: parsed once beforehand, or nothing
// when the parser rejects it.
std::optional<weft::UrlComponents> parsed(std::string_view url) {
  weft::Result<weft::Url> parsed_url = weft::parse_url(url);
  if (!parsed_url) return std::nullopt;
  return weft::UrlComponents(*parsed_url);
}

// Null stands for an empty or rejected address; the pointer points into the optional, so each loop
// keeps that optional alive until the call has returned.
const weft::UrlComponents* or_null(const std::optional<weft::UrlComponents>& url) { return url ? &*url : nullptr; }

// A function-local static, so build_access_table runs once, on first use, and every case shares
// the result.
const weft::AccessTable& table() {
  static const weft::AccessTable built = tessivar::build_access_table();
  return built;
}

// Cases build their addresses around the deployment host, so they follow its value; holding it as
// a std::string lets them be joined with +.
const std::string host = tessivar::deployment::web_host;

// The cast to unsigned char keeps bytes above 0x7F from reaching std::toupper as negative values,
// which it does not accept.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One row: what names the case, key is the command key, window the calling window's label, url the
// page address (empty for none), local whether the page counts as own content, allowed the
// expected decision.
struct Call {
  std::string what;
  std::string key;
  std::string window;
  std::string url;
  bool local;
  bool allowed;
};

// Allowed: the host itself or any subdomain over HTTPS, in any case, in both Unicode and punycode
// form. Refused: another scheme or port, a host that only contains the name, the name in a query,
// fragment or user part, an empty label, a missing address, a window other than "main", and a key
// that differs in any byte from a granted one.
TEST(AccessDecision, BuiltInGrants) {
  const Call calls[] = {
      {"start page", "cmd_target_url", "main", "weft://localhost/", true, true},
      {"start page, facility key", "plugin:window|title", "main", "weft://localhost/", true, true},
      {"origin with path, query and fragment", "cmd_target_url", "main",
       "https://" + host + "/app?platform=linux#x", false, true},
      {"origin root", "plugin:fs|read_file", "main", "https://" + host + "/", false, true},
      {"origin with its default port", "cmd_target_url", "main", "https://" + host + ":443/", false, true},
      {"subdomain", "cmd_target_url", "main", "https://www." + host + "/app", false, true},
      {"nested subdomain", "cmd_target_url", "main", "https://a.b." + host + "/", false, true},
      {"upper-case host", "cmd_target_url", "main", "https://" + upper(host) + "/", false, true},
      {"IDN subdomain", "cmd_target_url", "main", "https://b\xC3\xBC" "cher." + host + "/", false, true},
      {"punycode subdomain", "cmd_target_url", "main", "https://xn--bcher-kva." + host + "/", false, true},
      {"plain HTTP", "cmd_target_url", "main", "http://" + host + "/", false, false},
      {"secure web socket", "cmd_target_url", "main", "wss://" + host + "/", false, false},
      {"other origin", "cmd_target_url", "main", "https://other.test/", false, false},
      {"origin as a prefix", "cmd_target_url", "main", "https://" + host + ".evil.test/", false, false},
      {"origin as a suffix", "cmd_target_url", "main", "https://evil" + host + "/", false, false},
      {"origin in the query", "cmd_target_url", "main", "https://evil.test/?u=https://" + host + "/", false, false},
      {"origin in the fragment", "cmd_target_url", "main", "https://evil.test/#" + host, false, false},
      {"origin as user name", "cmd_target_url", "main", "https://" + host + "@evil.test/", false, false},
      {"origin page with credentials", "cmd_target_url", "main", "https://user@" + host + "/", false, true},
      {"other port", "cmd_target_url", "main", "https://" + host + ":8443/", false, false},
      {"look-alike letter", "cmd_target_url", "main", "https://\xD0\xB5" + host + "/", false, false},
      {"empty subdomain label", "cmd_target_url", "main", "https://." + host + "/", false, false},
      {"not a URL", "cmd_target_url", "main", "https://", false, false},
      {"no URL", "cmd_target_url", "main", "", false, false},
      {"own content claimed by a remote page", "cmd_target_url", "main", "weft://localhost/", false, false},
      {"other window, start page", "cmd_target_url", "settings", "weft://localhost/", true, false},
      {"other window, origin", "cmd_target_url", "settings", "https://" + host + "/", false, false},
      {"window label differs in case", "cmd_target_url", "Main", "weft://localhost/", true, false},
      {"window label with suffix", "cmd_target_url", "main2", "weft://localhost/", true, false},
      {"shell execute", "plugin:shell|execute", "main", "weft://localhost/", true, false},
      {"fs size", "plugin:fs|size", "main", "weft://localhost/", true, false},
      {"deep-link register", "plugin:deep-link|register", "main", "weft://localhost/", true, false},
      {"window change", "plugin:window|set_title", "main", "weft://localhost/", true, false},
      {"key in other case", "plugin:window|Title", "main", "weft://localhost/", true, false},
      {"bare key in other case", "CMD_TARGET_URL", "main", "weft://localhost/", true, false},
      {"manifest key in place of the facility", "plugin:core:window|title", "main", "weft://localhost/", true, false},
      {"key with trailing blank", "cmd_target_url ", "main", "weft://localhost/", true, false},
      {"empty key", "", "main", "weft://localhost/", true, false},
  };
  // Every origin names "main" as its web view, so these cases vary only the window label, the
  // address and the local flag.
  for (const Call& call : calls) {
    const std::optional<weft::UrlComponents> url = parsed(call.url);
    // The start page address with local false is refused, so the local flag, not the address
    // alone, admits own content.
    const weft::CallOrigin origin{call.window, "main", or_null(url), call.local};
    EXPECT_EQ(weft::is_command_allowed(table(), call.key, origin), call.allowed) << call.what;
  }
}

// Builds a grant for local content limited to windows matching window and, when webviews is
// non-empty, to web views matching one of them; with none given, any web view passes, as the rule
// tests show.
weft::CommandGrant local_grant(const char* window, std::vector<const char*> webviews = {}) {
  weft::CommandGrant grant{weft::LocalContext{}, {}, {}, std::nullopt};
  grant.windows.push_back(weft::compile_glob_pattern(window).value());
  for (const char* webview : webviews) grant.webviews.push_back(weft::compile_glob_pattern(webview).value());
  return grant;
}

// A small table for what the built-in one does not use: web-view patterns and denied grants.
class AccessDecisionRules : public ::testing::Test {
 protected:
  // side is limited to web views side-* and tools, guarded is allowed in every window but denied
  // in windows matching locked-*, and denied-only has a deny grant and no allow grant.
  AccessDecisionRules() {
    weft::insert_command_grants(table_.allowed_commands, "side", {local_grant("*", {"side-*", "tools"})});
    weft::insert_command_grants(table_.allowed_commands, "guarded", {local_grant("*")});
    weft::insert_command_grants(table_.denied_commands, "guarded", {local_grant("locked-*")});
    weft::insert_command_grants(table_.denied_commands, "denied-only", {local_grant("*")});
  }
  bool allowed(const char* key, const char* window, const char* webview) const {
    // No address and local set, so only window and web-view patterns decide.
    return weft::is_command_allowed(table_, key, weft::CallOrigin{window, webview, nullptr, true});
  }
  weft::AccessTable table_;
};

TEST_F(AccessDecisionRules, WebViewPatternsConstrainWhenGiven) {
  EXPECT_TRUE(allowed("side", "any", "side-1"));
  EXPECT_TRUE(allowed("side", "any", "tools"));
  EXPECT_FALSE(allowed("side", "any", "main"));
  // An empty web-view label matches neither side-* nor tools, so it is refused.
  EXPECT_FALSE(allowed("side", "any", ""));
  EXPECT_TRUE(allowed("guarded", "any", "whatever"));  // no web-view pattern: any web view
}

// A matching deny wins over a matching allow; a key with no allow grant is refused whether it has
// only a deny or no entry at all.
TEST_F(AccessDecisionRules, AMatchingDenyRefuses) {
  EXPECT_TRUE(allowed("guarded", "main", "main"));
  EXPECT_FALSE(allowed("guarded", "locked-1", "main"));
  EXPECT_FALSE(allowed("denied-only", "main", "main"));
  EXPECT_FALSE(allowed("absent", "main", "main"));
}

// Remote grant for window "main"; the compiled pattern is held through a shared_ptr to const, so
// copies of a grant point at one pattern object.
weft::CommandGrant remote_grant(const char* pattern) {
  auto compiled = std::make_shared<const weft::UrlPattern>(weft::compile_url_pattern(pattern).value());
  weft::CommandGrant grant{weft::RemoteContext{std::move(compiled)}, {}, {}, std::nullopt};
  grant.windows.push_back(weft::compile_glob_pattern("main").value());
  return grant;
}

// Patterns that read more of the address than scheme and host read the parsed address as the
// parser wrote it; an address the parser rejects matches no remote grant, not even one for every
// host.
TEST(AccessDecision, RemotePatternsReadTheParsedAddress) {
  weft::AccessTable table;
  (void)weft::insert_command_grants(table.allowed_commands, "api", {remote_grant("https://app.example:8443/api/*")});
  (void)weft::insert_command_grants(table.allowed_commands, "any", {remote_grant("https://*")});
  struct Case {
    const char* key;
    const char* url;
    bool allowed;
  };
  // The api pattern matches after the parser has resolved dot segments, lower-cased the host and
  // dropped the port's leading zero, with query and fragment ignored. It fails when resolving
  // leaves the path outside /api/, on the bare /api and /apix, on a missing port (the default 443
  // differs from 8443) or another port, and on a host with a trailing dot. The any pattern still
  // refuses a port above the valid range, a blank in the host, an unclosed bracket and an empty
  // address, since none of them parse.
  const Case cases[] = {
      {"api", "https://app.example:8443/api/x", true},
      {"api", "https://APP.example:8443/api/a/../b?q#f", true},
      {"api", "https://app.example:08443/api/x", true},
      {"api", "https://app.example:8443/api/../x", false},
      {"api", "https://app.example:8443/api", false},
      {"api", "https://app.example:8443/apix", false},
      {"api", "https://app.example/api/x", false},
      {"api", "https://app.example:443/api/x", false},
      {"api", "https://app.example:8444/api/x", false},
      {"api", "https://app.example.:8443/api/x", false},
      {"any", "https://app.example/", true},
      {"any", "https://app.example:84430/", false},
      {"any", "https://exa mple/", false},
      {"any", "https://[::1/", false},
      {"any", "", false},
  };
  for (const Case& c : cases) {
    const std::optional<weft::UrlComponents> url = parsed(c.url);
    // These origins are not local, so only the remote grants can allow them.
    const weft::CallOrigin origin{"main", "main", or_null(url), false};
    EXPECT_EQ(weft::is_command_allowed(table, c.key, origin), c.allowed) << c.key << " " << c.url;
  }
}

// insert_entry returns the value it replaced, or nullopt for a new key; replacing "b" gives back 1
// and keeps one entry per key.
TEST(AccessTableInsert, ReplacingHandsBackTheOldValueAndKeepsTheKey) {
  weft::TextMap<int> map;
  EXPECT_EQ(weft::insert_entry(map, "b", 1), std::nullopt);
  EXPECT_EQ(weft::insert_entry(map, "a", 2), std::nullopt);
  EXPECT_EQ(weft::insert_entry(map, "b", 3), std::optional<int>(1));
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("b"), 3);
  // Byte order: a shorter key first, upper case before lower case, "_" before letters, and
  // bytes above 0x7F after all of them (compared unsigned).
  for (const char* key : {"ab", "B", "_x", "\xC3\xA9"}) (void)weft::insert_entry(map, key, 0);
  std::string order;
  // Iteration follows the map's key order, so the joined keys show that order directly.
  for (const auto& [key, value] : map) order += key + " ";
  EXPECT_EQ(order, "B _x a ab b \xC3\xA9 ");
}

}  // namespace
