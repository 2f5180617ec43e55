/*
 * Checks the content security policy composer. With test hosts, it must yield eight directives in
 * a fixed order, joined by "; ". The built-in policy must name the deployment's web and release
 * hosts.
 */
#include <gtest/gtest.h>

#include <string>

#include "content_security_policy.h"
#include "deployment_settings.h"

namespace {

TEST(ConfigContentSecurityPolicy, ComposesTheEightDirectivesInOrder) {
  const std::string policy = tessivar::content_security_policy(
      {.web_host = "web.test",
       .storage_api_domain = "storage.test",
       .release_host = "releases.storage.test",
       .app_hosting_domain = "hosting.test"});
  EXPECT_EQ(policy,
            "default-src 'self' https://web.test https://*.web.test; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval' https://web.test https://*.web.test; "
            "style-src 'self' 'unsafe-inline' https://web.test https://*.web.test; "
            "img-src 'self' data: blob: https:; "
            "media-src 'self' blob: https:; "
            "font-src 'self' data: https://web.test https://*.web.test; "
            "connect-src 'self' https://web.test https://*.web.test https://*.storage.test "
            "https://releases.storage.test https://*.hosting.test wss://web.test "
            "wss://*.web.test; "
            "frame-src 'self' https://web.test https://*.web.test");
  // The string must carry no spare capacity, so the composer must finish with a buffer exactly as
  // long as the text.
  EXPECT_EQ(policy.capacity(), policy.size());
}

TEST(ConfigContentSecurityPolicy, BuiltInPolicyNamesTheDeploymentHosts) {
  const std::string policy = tessivar::content_security_policy();
  const std::string web_host = tessivar::deployment::web_host;
  // rfind from position 0 only matches at the start, so this checks that the policy opens with the
  // default-src directive.
  EXPECT_EQ(policy.rfind("default-src 'self' https://" + web_host + " https://*." + web_host + ";",
                         0),
            0u);
  // The wildcard websocket source of the web host is followed by ";", so it ends the connect-src
  // directive.
  EXPECT_NE(policy.find(" wss://*." + web_host + ";"), std::string::npos);
  EXPECT_NE(policy.find(" https://" + std::string(tessivar::deployment::release_host) + " "),
            std::string::npos);
  // The last directive has no trailing semicolon.
  EXPECT_NE(policy.back(), ';');
}

}  // namespace
