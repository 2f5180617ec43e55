// "plugin:shell|open": only web, mail and telephone addresses reach the system's handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "weft/facilities.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using weft::Json;

// A fresh app per case keeps each expectation to exactly one opened address. The opened column is
// the parsed form: scheme and host lowered, an empty path written "/", leading spaces dropped and
// an inner space written "%20".
TEST(ShellFacilityTest, OpensWebMailAndTelephoneAddressesAsTheParserWritesThem) {
  const struct {
    const char* path;
    const char* opened;
  } cases[] = {
      {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
      {"http://example.com", "http://example.com/"},
      {"HTTPS://Example.COM/x", "https://example.com/x"},
      {"mailto:help@example.com", "mailto:help@example.com"},
      {"tel:+15550100", "tel:+15550100"},
      {"  https://example.com/with space", "https://example.com/with%20space"},
  };
  for (const auto& c : cases) {
    shell_test::Running app = facility_test::run_with({weft::facilities::shell()});
    weft::Result<Json> answer = app.call("plugin:shell|open", {{"path", c.path}});
    ASSERT_TRUE(answer.ok()) << c.path << ": " << answer.error().message;
    EXPECT_EQ(*answer, nullptr);
    EXPECT_THAT(app.backend.opened_addresses(), ElementsAre(c.opened)) << c.path;
  }
}

// The reason shows which check refused. Text that parses as an absolute URL with another scheme
// gets the scheme message, and this includes the "C:" Windows path. Text that does not parse at
// all gets "not an absolute URL".
TEST(ShellFacilityTest, RefusesProgramsPathsAndOtherSchemesAndOpensNothing) {
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"file:///etc/passwd", "only http, https, mailto and tel addresses are opened"},
      {"javascript:alert(1)", "only http, https, mailto and tel addresses are opened"},
      {"data:text/html,<b>hi</b>", "only http, https, mailto and tel addresses are opened"},
      {"ftp://example.com/", "only http, https, mailto and tel addresses are opened"},
      {"C:\\Windows\\calc.exe", "only http, https, mailto and tel addresses are opened"},
      {"/etc/passwd", "not an absolute URL"},
      {"xdg-open /etc/passwd", "not an absolute URL"},
      {"calc.exe", "not an absolute URL"},
      {"", "not an absolute URL"},
  };
  for (const auto& c : cases) {
    shell_test::Running app = facility_test::run_with({weft::facilities::shell()});
    weft::Result<Json> answer = app.call("plugin:shell|open", {{"path", c.path}});
    ASSERT_FALSE(answer.ok()) << c.path;
    // Every message is "open ", then the path exactly as given, then ": " and the reason.
    EXPECT_EQ(answer.error().message, std::string("open ") + c.path + ": " + c.reason);
    EXPECT_TRUE(app.backend.opened_addresses().empty()) << c.path;
  }
}

// Naming a program with "with" is refused, and a path that is not a string fails argument
// checking; neither opens anything.
TEST(ShellFacilityTest, RefusesAChosenProgramAndReportsAHandlerFailure) {
  shell_test::Running app = facility_test::run_with({weft::facilities::shell()});
  weft::Result<Json> chosen = app.call("plugin:shell|open", {{"path", "https://example.com/"}, {"with", "firefox"}});
  ASSERT_FALSE(chosen.ok());
  EXPECT_THAT(chosen.error().message, HasSubstr("choosing the program"));
  EXPECT_FALSE(app.call("plugin:shell|open", {{"path", 5}}).ok());
  EXPECT_TRUE(app.backend.opened_addresses().empty());

  // fail_opening makes the backend's handler fail, and its text is passed through after the
  // command and the address.
  app.backend.fail_opening("no handler");
  weft::Result<Json> failed = app.call("plugin:shell|open", {{"path", "https://example.com/"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "open https://example.com/: no handler");
}

// execute and spawn must both fail, so the facility offers no command that runs a program.
TEST(ShellFacilityTest, OffersNoWayToRunAProgram) {
  shell_test::Running app = facility_test::run_with({weft::facilities::shell()});
  EXPECT_FALSE(app.call("plugin:shell|execute", {{"program", "sh"}, {"args", {"-c", "true"}}}).ok());
  EXPECT_FALSE(app.call("plugin:shell|spawn", {{"program", "sh"}}).ok());
}

}  // namespace
