// Which page a call is decided for: the address the web view shows, as its backend reported
// it, and only for a message from the document at that address. A navigation must not let one
// page's messages borrow another page's grants.
#include <gtest/gtest.h>

#include "app_core.h"
#include "shell_fixture.h"

namespace {

using shell_test::local_page;
using shell_test::remote_page;
using weft::Json;

constexpr std::string_view other_origin = "https://evil.example/app";
constexpr std::string_view not_allowed = "Command echo not allowed";
constexpr std::string_view replaced = "the page is being replaced";

shell_test::Running start() {
  weft::Builder builder;
  builder.invoke_handler([](weft::Invocation& call) {
    call.resolve(call.args());
    return true;
  });
  return shell_test::run(builder, shell_test::make_context({"echo"}));
}

// A message from the document at `document`, whatever the web view shows; the error text, or
// "ok".
std::string echo_from(shell_test::Running& app, std::string_view document) {
  const Json message = {{"cmd", "echo"}, {"args", Json::object()}};
  const weft::detail::PageOrigin origin{"main", "main", std::string(document)};
  const Json reply = Json::parse(std::get<std::string>(app.backend.post_message(origin, message.dump())));
  return reply.value("ok", false) ? "ok" : reply.value("error", "");
}

TEST(PageOrigin, AMessageIsDecidedForTheDocumentTheWebViewShowsAndNoOther) {
  struct Step {
    std::string_view shown;     // where the web view navigates
    std::string_view document;  // the document that sends
    std::string_view answer;
  };
  const Step steps[] = {
      {local_page, local_page, "ok"},
      // The granted page loads another origin: what it still sends is not decided as either.
      {other_origin, local_page, replaced},
      {other_origin, other_origin, not_allowed},
      {remote_page, remote_page, "ok"},
      // A page of another origin while the web view moves to a granted one.
      {other_origin, remote_page, replaced},
      {remote_page, other_origin, replaced},
      {remote_page, remote_page, "ok"},
      // Own content is known by its address, not by who claims it.
      {"weft://localhost.evil.example/", "weft://localhost.evil.example/", not_allowed},
      {"https://localhost/index.html", "https://localhost/index.html", not_allowed},
  };
  auto app = start();
  for (const Step& step : steps) {
    app.backend.navigate("main", step.shown);
    EXPECT_EQ(echo_from(app, step.document), step.answer) << step.shown << " shown, " << step.document << " sends";
  }
}

TEST(PageOrigin, TheCoreKeepsTheAddressParsedOnceAndForgetsItWithTheWindow) {
  auto app = start();
  weft::detail::AppCore& core = weft::detail::core_of(app.handle());
  const weft::detail::PageAddress* shown = core.page_address("main");
  ASSERT_NE(shown, nullptr) << "the start page was reported with the window";
  EXPECT_EQ(shown->text(), local_page);
  EXPECT_TRUE(shown->local());

  app.backend.navigate("main", "https://App.Example:443/a/./b?q#f");
  shown = core.page_address("main");
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->local());
  ASSERT_NE(shown->url(), nullptr);
  EXPECT_EQ(shown->url()->hostname(), "app.example");
  EXPECT_EQ(shown->url()->port(), "");
  EXPECT_EQ(shown->url()->pathname(), "/a/b");
  EXPECT_EQ(echo_from(app, "https://App.Example:443/a/./b?q#f"), "ok");

  // An address the parser rejects is kept as text, so that its document is still told apart,
  // and it is granted nothing.
  app.backend.navigate("main", "https://app.example:99999/");
  ASSERT_NE(core.page_address("main"), nullptr);
  EXPECT_EQ(core.page_address("main")->url(), nullptr);
  EXPECT_EQ(echo_from(app, "https://app.example:99999/"), not_allowed);

  app.backend.close_window("main");
  EXPECT_EQ(core.page_address("main"), nullptr);
}

}  // namespace
