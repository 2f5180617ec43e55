#include "weft/own_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "support/page_assets.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using test_support::PageAssets;

// Treats the body bytes as text for comparison.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(OwnContentPaths, EveryRequestBecomesKeysEndingWithTheStartPage) {
  // A path of about 100 KiB: the expected keys keep it whole, so no length cut is applied.
  const std::string long_path = "/" + std::string(100 * 1024, 'a');
  struct Case {
    std::string path;
    std::vector<std::string> keys;
  };
  // Every path yields four keys in this order: the normalized path, that path plus ".html", that
  // path plus "/index.html", then "/index.html". An empty path and "/" normalize to "/index.html",
  // and "index.html" gains a leading slash. "/docs//guide/" collapses to "/docs/guide". Percent
  // escapes are decoded ("%20" becomes a space, "%2e%2e" becomes ".."), while an invalid "%zz"
  // stays literal. Dot segments remain in the keys, so they can only match stored keys.
  const std::vector<Case> cases = {
      {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"index.html", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/index", {"/index", "/index.html", "/index/index.html", "/index.html"}},
      {"/nope", {"/nope", "/nope.html", "/nope/index.html", "/index.html"}},
      {"/docs//guide/", {"/docs/guide", "/docs/guide.html", "/docs/guide/index.html", "/index.html"}},
      {"/../../etc/passwd",
       {"/../../etc/passwd", "/../../etc/passwd.html", "/../../etc/passwd/index.html", "/index.html"}},
      {"%2e%2e", {"/..", "/...html", "/../index.html", "/index.html"}},
      {"/my%20page%zz", {"/my page%zz", "/my page%zz.html", "/my page%zz/index.html", "/index.html"}},
      {long_path, {long_path, long_path + ".html", long_path + "/index.html", "/index.html"}},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters of the path are printed, so the long case does not flood the
    // failure output.
    EXPECT_EQ(weft::own_content_candidates(c.path), c.keys) << c.path.substr(0, 40);
  }
}

TEST(OwnContentPaths, UnknownAndHostilePathsServeTheStartPage) {
  PageAssets assets;
  assets.pages = {{"/index.html", "start"}, {"/about.html", "about"}, {"/app.js", "code"}};
  // None of these paths matches a stored key, so each one falls through to the final "/index.html"
  // key.
  for (const std::string& path : std::vector<std::string>{"/", "", "/nope", "/../../etc/passwd", "%2e%2e", "/%2e%2e/%2e%2e/etc/passwd",
                                 "/" + std::string(100 * 1024, 'x')}) {
    const auto response = weft::serve_own_content(assets, "", path);
    ASSERT_TRUE(response) << path.substr(0, 40);
    EXPECT_EQ(response->key, "/index.html");
    EXPECT_EQ(text_of(response->body), "start");
  }
  // "/about" is found through its second key, "/about.html".
  EXPECT_EQ(weft::serve_own_content(assets, "", "/about")->key, "/about.html");
  EXPECT_EQ(weft::serve_own_content(assets, "", "/app.js")->content_type, "text/javascript");
  // With no assets at all, not even the start page exists, so there is no response.
  EXPECT_FALSE(weft::serve_own_content(PageAssets{}, "", "/"));
}

TEST(OwnContentPaths, ContentTypeFollowsTheExtension) {
  // The type is chosen by the last extension, case-insensitively (".CSS" gives CSS). A dot in a
  // folder name, as in "/v1.2/readme", or an unmapped final extension like ".xz" gives the generic
  // binary type.
  EXPECT_EQ(weft::content_type_for_path("/index.html"), "text/html");
  EXPECT_EQ(weft::content_type_for_path("/a/b.CSS"), "text/css");
  EXPECT_EQ(weft::content_type_for_path("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(weft::content_type_for_path("/icon.png"), "image/png");
  EXPECT_EQ(weft::content_type_for_path("/data.json"), "application/json");
  EXPECT_EQ(weft::content_type_for_path("/v1.2/readme"), "application/octet-stream");
  EXPECT_EQ(weft::content_type_for_path("/archive.tar.xz"), "application/octet-stream");
}

TEST(OwnContentUrls, AssetPathsBecomeOwnContentAddresses) {
  EXPECT_EQ(weft::window_start_url("index.html"), "weft://localhost/index.html");
  EXPECT_EQ(weft::window_start_url("/settings/index.html"), "weft://localhost/settings/index.html");
  EXPECT_EQ(weft::window_start_url(""), "weft://localhost/index.html");
  EXPECT_EQ(weft::window_start_url("https://example.org/app?x=1"), "https://example.org/app?x=1");
  EXPECT_EQ(weft::window_start_url("HTTP://example.org/"), "HTTP://example.org/");
  // Only the weft scheme with the exact host localhost and no port counts as own content.
  EXPECT_TRUE(weft::is_own_content_url("weft://localhost/index.html"));
  EXPECT_FALSE(weft::is_own_content_url("weft://localhost.example.org/index.html"));
  EXPECT_FALSE(weft::is_own_content_url("weft://localhost:8080/index.html"));
  EXPECT_FALSE(weft::is_own_content_url("https://localhost/index.html"));
}

TEST(OwnContentPolicy, HashesAndNoncesJoinTheirDirectives) {
  const std::string policy = "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self'";
  // The first list goes to script-src and the second to style-src, appended after the existing
  // sources in the given order. An empty set of additions leaves the policy unchanged.
  EXPECT_EQ(weft::add_policy_sources(policy, {{"'sha256-A'", "'nonce-B'"}, {"'nonce-C'"}}),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-A' 'nonce-B'; "
            "style-src 'self' 'nonce-C'");
  EXPECT_EQ(weft::add_policy_sources(policy, {}), policy);
}

TEST(OwnContentPolicy, AMissingDirectiveStartsFromTheDefaultSources) {
  // A missing script-src is added at the end, starting from a copy of default-src's sources.
  EXPECT_EQ(weft::add_policy_sources("default-src 'self' https://a.example; img-src data:", {{"'sha256-A'"}, {}}),
            "default-src 'self' https://a.example; img-src data:; script-src 'self' https://a.example 'sha256-A'");
  // Without either directive scripts are unrestricted, and a hash alone would block them.
  EXPECT_EQ(weft::add_policy_sources("img-src data:", {{"'sha256-A'"}, {"'nonce-B'"}}), "img-src data:");
  // Directive names match case-insensitively. Empty directives and a trailing separator are
  // dropped and the outer spaces trimmed, while the spacing inside the directive is kept.
  EXPECT_EQ(weft::add_policy_sources(" Script-Src  'self' ;;", {{"'sha256-A'"}, {}}), "Script-Src  'self' 'sha256-A'");
}

TEST(OwnContentPolicy, PageGetsFreshNoncesAndItsHashes) {
  PageAssets assets;
  assets.pages = {{"/index.html",
                   "<style nonce=\"__WEFT_STYLE_NONCE__\"></style><style nonce=\"__WEFT_STYLE_NONCE__\"></style>"
                   "<script nonce=\"__WEFT_SCRIPT_NONCE__\"></script>"},
                  {"/plain.html", "<p>no placeholders</p>"},
                  {"/app.css", "a{} __WEFT_STYLE_NONCE__"}};
  // Hashes are recorded per page key, each marked as belonging to scripts or styles.
  assets.hashes = {{"/index.html", {{weft::CspHash::Kind::script, "'sha256-S'"},
                                    {weft::CspHash::Kind::style, "'sha256-T'"}}}};
  int made = 0;
  // Each call returns "n" followed by a running count, so the order and number of nonces made can
  // be checked.
  const auto counting_nonce = [&] { return "n" + std::to_string(++made); };
  const std::string policy = "default-src 'self'; script-src 'self'; style-src 'self'";

  const auto page = weft::serve_own_content(assets, policy, "/", counting_nonce);
  ASSERT_TRUE(page);
  // The style nonce is made first (n1) and shared by every style placeholder, then the script
  // nonce (n2). In the policy, each directive lists the page's hash before its nonce.
  EXPECT_EQ(text_of(page->body),
            "<style nonce=\"n1\"></style><style nonce=\"n1\"></style><script nonce=\"n2\"></script>");
  EXPECT_EQ(page->content_security_policy,
            "default-src 'self'; script-src 'self' 'sha256-S' 'nonce-n2'; style-src 'self' 'sha256-T' 'nonce-n1'");

  const auto plain = weft::serve_own_content(assets, policy, "/plain", counting_nonce);
  // The count stays at 2 because a page without placeholders never calls the nonce maker. Having
  // no recorded hashes either, its policy is unchanged.
  EXPECT_EQ(made, 2) << "a page without placeholders needs no nonce";
  EXPECT_EQ(plain->content_security_policy, policy);

  const auto stylesheet = weft::serve_own_content(assets, policy, "/app.css", counting_nonce);
  EXPECT_EQ(text_of(stylesheet->body), "a{} __WEFT_STYLE_NONCE__") << "only HTML pages are rewritten";
  // Non-HTML responses carry no policy at all.
  EXPECT_FALSE(stylesheet->content_security_policy);

  const auto without_policy = weft::serve_own_content(assets, "", "/", counting_nonce);
  EXPECT_FALSE(without_policy->content_security_policy);
  // With an empty policy no header is set, yet the placeholders are still replaced.
  EXPECT_THAT(text_of(without_policy->body), Not(HasSubstr("__WEFT_")));
}

TEST(OwnContentPolicy, NoncesAreRandomPerResponse) {
  PageAssets assets;
  assets.pages = {{"/index.html", "<style nonce=\"__WEFT_STYLE_NONCE__\"></style>"}};
  // Without an injected maker each response draws its own nonce, so two responses to the same page
  // differ.
  const auto first = weft::serve_own_content(assets, "style-src 'self'", "/");
  const auto second = weft::serve_own_content(assets, "style-src 'self'", "/");
  EXPECT_NE(text_of(first->body), text_of(second->body));
  EXPECT_NE(first->content_security_policy, second->content_security_policy);
  const std::string nonce = weft::make_csp_nonce();
  // A default nonce is 24 characters long.
  EXPECT_EQ(nonce.size(), 24u);
  EXPECT_THAT(text_of(first->body), Not(HasSubstr("__WEFT_STYLE_NONCE__")));
}

}  // namespace
