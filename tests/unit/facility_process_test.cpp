// "plugin:process|exit": the page's exit code ends the process; a code that is no 32-bit whole
// number ends nothing.
#include <gtest/gtest.h>

#include "app_core.h"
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

// The loop ends with the page's code, which run_event_loop then exits with; the page is left
// unanswered.
TEST(ProcessFacilityTest, ExitEndsTheLoopWithThePagesCode) {
  shell_test::Running app = facility_test::run_with({weft::facilities::process()});
  const Json message = {{"cmd", "plugin:process|exit"}, {"args", {{"code", 7}}}};
  const weft::detail::PageOrigin origin{"main", "main", std::string(shell_test::local_page)};
  app.backend.host().on_page_message(origin, app.backend.host().invoke_key(), message.dump(),
                                     [](weft::detail::PageReply) {});
  EXPECT_EQ(weft::detail::core_of(app.handle()).stop_request().exit_code, 7);
  EXPECT_FALSE(app.handle().run_on_main_thread([] {}).ok()) << "the loop's queue is closed";
}

}  // namespace
