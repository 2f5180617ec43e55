// The setup step on the headless backend: the native menu, the menu routing and deep-link
// forwarding as the user and the pages see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deep_link.h"
#include "deployment_settings.h"
#include "setup_app.h"
#include "shell_fixture.h"
#include "weft/facilities.h"

namespace {

using weft::Json;
using weft::testing::WindowRequest;

// One event as a listener saw it: its name and its payload as raw JSON text, which the tests
// either compare as text or parse again.
struct Recorded {
  std::string name;
  std::string payload;
};

// Each test starts its own app through start() and collects events through record(). Every
// listener pushes into the same events vector through the captured this, so a test that starts
// several apps must clear it between them.
class SetupTest : public testing::Test {
 protected:
  // Grants the context only the event emit and listen permissions and renames the first configured
  // window. It then adds the opener, updater and deep-link facilities, the last with the single
  // scheme tessivar, ahead of the setup step under test.
  shell_test::Running start(std::string window_label = "main") {
    weft::GeneratedContext context = shell_test::make_context({"plugin:event|emit", "plugin:event|listen"});
    // Only the first window is renamed, so passing "other" leaves the app with no window labelled
    // main. The tests without a main window rely on this.
    context.config.windows.front().label = std::move(window_label);
    // An updater without a release address: the update task the setup step starts ends at once.
    context.config.facility_settings["updater"] = {{"endpoints", Json::array()}, {"pubkey", ""}};
    weft::Builder builder;
    builder.add_plugin(weft::facilities::opener());
    builder.add_plugin(weft::facilities::updater());
    builder.add_plugin(weft::facilities::deep_link(std::vector<std::string>{"tessivar"}));
    builder.setup(tessivar::setup_app);
    return shell_test::run(builder, std::move(context));
  }

  // The value listen returns is discarded. The listener keeps recording every event of that name,
  // as the later checks on events show.
  void record(const weft::AppHandle& app, std::string_view event) {
    (void)app.listen(event, [this](const weft::Event& e) { events.push_back({e.name, e.payload}); });
  }

  std::vector<Recorded> events;
};

// The menu goes to the window labelled main only, and its submenus come in exactly this order.
TEST_F(SetupTest, InstallsTheFourSubmenusOnTheMainWindow) {
  auto app = start();
  ASSERT_EQ(app.backend.menus().size(), 1u);
  EXPECT_EQ(app.backend.menus()[0].window_label, "main");
  std::vector<std::string> texts;
  for (const weft::Submenu& submenu : app.backend.menus()[0].menu.submenus) texts.push_back(submenu.text);
  EXPECT_THAT(texts, testing::ElementsAre("File", "Edit", "View", "Help"));
}

TEST_F(SetupTest, RoutesEachMenuItemByItsExactId) {
  const std::string host = tessivar::deployment::web_host;
  struct Case {
    std::string id;
    std::vector<std::string> events;
    std::vector<std::string> scripts;
    std::vector<std::string> addresses;
  };
  // Each case lists what one click must cause: the emitted event names, the scripts evaluated in
  // main and the opened addresses. A change of case, a trailing space, the empty id and the
  // unknown quit must cause nothing, so ids are matched exactly.
  const Case cases[] = {
      {"upload", {"tessivar://menu/upload"}, {}, {}},
      {"settings", {"tessivar://menu/settings"}, {}, {}},
      {"reload", {}, {"location.reload()"}, {}},
      {"force_reload", {}, {"location.replace(location.href.split('#')[0])"}, {}},
      {"open_privacy", {}, {}, {"https://" + host + "/privacy"}},
      {"open_support", {}, {}, {std::string("mailto:") + tessivar::deployment::support_mailbox}},
      {"Upload", {}, {}, {}},
      {"upload ", {}, {}, {}},
      {"", {}, {}, {}},
      {"quit", {}, {}, {}},
  };
  // A fresh app per case keeps earlier cases' opened addresses out of the comparison. Because
  // events is shared, it is cleared here.
  for (const Case& c : cases) {
    auto app = start();
    events.clear();
    record(app.handle(), "tessivar://menu/upload");
    record(app.handle(), "tessivar://menu/settings");
    // Any scripts evaluated before the click are counted, so only the scripts this click caused
    // are compared.
    const std::size_t scripts_before = app.backend.evaluated_scripts("main").size();
    app.backend.click_menu_item(c.id);
    app.backend.run_until_idle();

    std::vector<std::string> names;
    for (const Recorded& e : events) {
      names.push_back(e.name);
      // Menu events carry no payload, which the page receives as the JSON text null.
      EXPECT_EQ(e.payload, "null") << c.id;
    }
    EXPECT_EQ(names, c.events) << c.id;
    const std::vector<std::string> all_scripts = app.backend.evaluated_scripts("main");
    // The cast turns the unsigned count into the iterator's signed difference type.
    EXPECT_EQ(std::vector<std::string>(all_scripts.begin() + static_cast<long>(scripts_before), all_scripts.end()),
              c.scripts)
        << c.id;
    EXPECT_EQ(app.backend.opened_addresses(), c.addresses) << c.id;
  }
}

// No run_until_idle is called, yet the count is already 2. The upload event therefore reaches
// listeners during the click itself, and repeated clicks are not merged.
TEST_F(SetupTest, UploadTwiceEmitsTwice) {
  auto app = start();
  record(app.handle(), "tessivar://menu/upload");
  app.backend.click_menu_item("upload");
  app.backend.click_menu_item("upload");
  EXPECT_EQ(events.size(), 2u);
}

// Without a window labelled main, the reload items evaluate nothing. Upload still emits and the
// privacy page still opens, so only the page actions depend on main.
TEST_F(SetupTest, WithoutAMainWebViewReloadDoesNothingButUploadStillActs) {
  auto app = start("other");
  record(app.handle(), "tessivar://menu/upload");
  app.backend.click_menu_item("reload");
  app.backend.click_menu_item("force_reload");
  app.backend.click_menu_item("upload");
  app.backend.click_menu_item("open_privacy");
  app.backend.run_until_idle();
  EXPECT_TRUE(app.backend.evaluated_scripts("main").empty());
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(app.backend.opened_addresses().size(), 1u);
}

// With opening made to fail, the click must still return normally, and no address is recorded as
// opened.
TEST_F(SetupTest, AFailingOpenerIsIgnored) {
  auto app = start();
  app.backend.fail_opening("no handler for mailto");
  app.backend.click_menu_item("open_support");
  EXPECT_TRUE(app.backend.opened_addresses().empty());
}

TEST_F(SetupTest, AnnouncementsBringTheMainWindowForwardThenReachThePage) {
  auto app = start();
  record(app.handle(), "tessivar://deep-link");
  ASSERT_TRUE(app.handle().emit_to_all("deep-link://new-url", Json::array({"TESSIVAR://open?x=1", "https://a.test"})));
  app.backend.run_until_idle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Json::parse(events[0].payload), Json::array({"tessivar://open?x=1", "https://a.test/"}));
  EXPECT_EQ(app.backend.window_requests(),
            (std::vector<WindowRequest>{{WindowRequest::Kind::show, "main"},
                                        {WindowRequest::Kind::unminimize, "main"},
                                        {WindowRequest::Kind::focus, "main"}}));
}

// The same announcement sent by the page through the emit command, with remote_page as its origin,
// is forwarded too. That invoke must succeed under the two granted permissions.
TEST_F(SetupTest, APageAnnouncementIsForwardedToo) {
  auto app = start();
  record(app.handle(), "tessivar://deep-link");
  const auto emitted = app.backend.invoke("main", shell_test::remote_page, "plugin:event|emit",
                                          {{"event", "deep-link://new-url"}, {"payload", Json::array({"tessivar://x"})}});
  ASSERT_TRUE(emitted) << emitted.error().message;
  app.backend.run_until_idle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Json::parse(events[0].payload), Json::array({"tessivar://x"}));
}

TEST_F(SetupTest, ABadAnnouncementChangesNothing) {
  auto app = start();
  record(app.handle(), "tessivar://deep-link");
  // Each payload is bad in a different way: an element that is not a string, a bare string instead
  // of an array, an entry that is not a URL, and text after the array.
  for (const char* payload : {"[\"tessivar://a\", 3]", "\"tessivar://a\"", "[\"nope\"]", "[] x"}) {
    tessivar::handle_deep_link(app.handle(), weft::Event{0, "deep-link://new-url", payload});
  }
  app.backend.run_until_idle();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(app.backend.window_requests().empty());
}

// Whitespace around an empty array is accepted. The payload is forwarded re-serialized as [], and
// all three window requests are still made.
TEST_F(SetupTest, AnEmptyAnnouncementStillBringsTheWindowForward) {
  auto app = start();
  record(app.handle(), "tessivar://deep-link");
  tessivar::handle_deep_link(app.handle(), weft::Event{0, "deep-link://new-url", " [ ] "});
  app.backend.run_until_idle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, "[]");
  EXPECT_EQ(app.backend.window_requests().size(), 3u);
}

// Forwarding does not depend on a main window; only the window requests are left out.
TEST_F(SetupTest, WithoutAMainWindowTheLinkIsStillForwarded) {
  auto app = start("other");
  record(app.handle(), "tessivar://deep-link");
  tessivar::handle_deep_link(app.handle(), weft::Event{0, "deep-link://new-url", "[\"tessivar://a\"]"});
  app.backend.run_until_idle();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(app.backend.window_requests().empty());
}

}  // namespace
