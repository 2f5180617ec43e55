// The shell's own content served through a real web view: the policy with the page's hashes and
// nonces reaches the engine, which runs exactly the scripts and styles it admits.
#include <gmock/gmock.h>

#include <algorithm>

#include "asset_record.h"
#include "content_security_policy.h"
#include "gtk_harness.h"

namespace {

using gtk_test::Harness;
using test_support::PageAssets;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A stand-in for the core's page API: just enough for the start page to call a command.
constexpr char page_api_stand_in[] = R"(
  window.__WEFT__ = { core: { invoke: function (cmd) {
    return window.__WEFT_IPC__.post(JSON.stringify({ cmd: cmd })).then(JSON.parse);
  } } };
)";

// Reports what the policy blocks before any page script can run.
constexpr char violation_reporter[] = R"(
  document.addEventListener("securitypolicyviolation", function (event) {
    say("blocked " + event.violatedDirective);
  });
)";

TEST(OwnContentServing, StartPageRunsItsScriptAndHandsOverToTheAnsweredAddress) {
  Harness harness(tessivar::make_asset_access(), tessivar::content_security_policy());
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage& message, gtk_test::Reply& reply) {
    // The start page replaces itself with the answer: another own-content path, which shows the
    // start page again and so calls once more, now from the new address.
    if (message.origin.url == "weft://localhost/index.html") reply("\"weft://localhost/next?x=1\"");
    else reply("\"\"");
  };
  ASSERT_TRUE(harness.open("index.html", {page_api_stand_in, violation_reporter}).ok());
  ASSERT_TRUE(harness.run_until_messages(2));

  const gtk_test::PageMessage& first = harness.messages[0];
  EXPECT_EQ(first.body, R"({"cmd":"cmd_target_url"})");
  EXPECT_EQ(first.origin.url, "weft://localhost/index.html");
  EXPECT_THAT(harness.addresses, testing::Contains("main weft://localhost/index.html"));
  EXPECT_EQ(first.origin.window_label, "main");
  EXPECT_EQ(first.origin.webview_label, "main");
  EXPECT_EQ(harness.messages[1].origin.url, "weft://localhost/next?x=1");
  EXPECT_EQ(harness.backend.webview_url("main"), "weft://localhost/next?x=1");
  for (const auto& message : harness.messages) EXPECT_THAT(message.said, Not(StartsWith("blocked")));
  EXPECT_GE(std::count(harness.unloaded.begin(), harness.unloaded.end(), "main"), 2) << "each committed page";
}

// One page whose inline script is hashed as written, and one where a character changed after
// hashing. 'unsafe-inline' is in the policy: a hash source must switch it off.
TEST(OwnContentServing, AnInlineScriptChangedAfterHashingIsBlocked) {
  const std::string script = "say('ran');";
  const std::string altered = "say('rAn');";
  auto pages = std::make_unique<PageAssets>();
  pages->pages = {{"/index.html", "<!doctype html><script>" + script + "</script>"},
                  {"/altered.html", "<!doctype html><script>" + altered + "</script>"}};
  pages->hashes = {{"/index.html", {gtk_test::script_hash(script)}},
                   {"/altered.html", {gtk_test::script_hash(script)}}};
  Harness harness(std::move(pages), "default-src 'self'; script-src 'self' 'unsafe-inline'");
  ASSERT_TRUE(harness.start());

  ASSERT_TRUE(harness.open("index.html", {violation_reporter}).ok());
  ASSERT_TRUE(harness.run_until_messages(1));
  EXPECT_EQ(harness.messages[0].said, "ran");

  ASSERT_TRUE(harness.open("altered", {violation_reporter}, "second").ok());
  ASSERT_TRUE(harness.run_until_messages(2));
  EXPECT_THAT(harness.messages[1].said, StartsWith("blocked script-src"));
  EXPECT_EQ(harness.messages[1].origin.url, "weft://localhost/altered");
  harness.run_for(std::chrono::milliseconds(300));
  EXPECT_EQ(harness.messages.size(), 2u);
}

// The style with the nonce placeholder applies; a style without it does not, because a nonce
// source switches 'unsafe-inline' off.
TEST(OwnContentServing, StylesWithTheNoncePlaceholderApplyAndOthersDoNot) {
  const std::string script =
      "var s = getComputedStyle(document.body);"
      "say(s.color + ' | ' + s.backgroundColor);";
  auto pages = std::make_unique<PageAssets>();
  pages->pages = {{"/index.html", "<!doctype html><html><head>"
                                  "<style nonce=\"__WEFT_STYLE_NONCE__\">body { color: rgb(1, 2, 3); }</style>"
                                  "<style>body { background-color: rgb(4, 5, 6); }</style>"
                                  "</head><body><script>" + script + "</script></body></html>"}};
  pages->hashes = {{"/index.html", {gtk_test::script_hash(script)}}};
  Harness harness(std::move(pages), "default-src 'self'; style-src 'self' 'unsafe-inline'");
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(1));
  EXPECT_EQ(harness.messages[0].said, "rgb(1, 2, 3) | rgba(0, 0, 0, 0)");
}

TEST(OwnContentServing, OtherMediaTypesAreServedByExtension) {
  auto pages = std::make_unique<PageAssets>();
  pages->pages = {{"/index.html", "<!doctype html><script src=\"app.js\"></script>"},
                  {"/app.js", "fetch('data.json').then(function (r) {"
                              "  return r.text().then(function (t) {"
                              "    say(r.headers.get('content-type') + ' ' + t); }); });"}};
  pages->pages["/data.json"] = "{\"a\":1}";
  Harness harness(std::move(pages), "default-src 'self'");
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(1));
  EXPECT_THAT(harness.messages[0].said, HasSubstr("application/json {\"a\":1}"));
}

}  // namespace
