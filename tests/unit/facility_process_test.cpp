// "plugin:process|exit": the page's exit code ends the process; a code that is no 32-bit whole
// number ends nothing.
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "weft/facilities.h"

namespace {

using weft::Json;

TEST(ProcessFacilityTest, RefusesExitCodesThatAreNotWholeNumbers) {
  shell_test::Running app = facility_test::run_with({weft::facilities::process()});
  const Json refused[] = {Json::object(), {{"code", "1"}}, {{"code", 1.5}}, {{"code", nullptr}},
                          {{"code", 4294967296LL}}, {{"code", -2147483649LL}}, {{"code", 18446744073709551615ULL}}};
  for (const Json& args : refused) {
    weft::Result<Json> answer = app.call("plugin:process|exit", args);
    ASSERT_FALSE(answer.ok()) << args.dump();
    EXPECT_TRUE(answer.error().message.starts_with("invalid args `code` for command `exit`")) << answer.error().message;
  }
}

TEST(ProcessFacilityTest, ExitEndsTheProcessWithThePagesCode) {
  EXPECT_EXIT(
      {
        shell_test::Running app = facility_test::run_with({weft::facilities::process()});
        (void)app.call("plugin:process|exit", {{"code", 7}});
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
