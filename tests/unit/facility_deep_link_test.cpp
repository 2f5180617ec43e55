// The deep-link facility: the launch link taken from the command line while the application is
// built, and the page's query of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "weft/facilities.h"

namespace {

using weft::Json;

// The deep-link section that configures one scheme; start uses it unless a test passes another.
const Json scheme_settings = {{"desktop", {{"schemes", {"tessivar"}}}}};

// A facility initialised just before the deep-link one, listening for its announcement.
weft::Facility announcement_spy(std::vector<std::string>& payloads) {
  weft::Facility spy{"spy", {}, {}, {}};
  // `payloads` is captured by reference, so the vector must outlive the app; the fixture member it
  // is given to does.
  spy.setup = [&payloads](const weft::AppHandle& app, const Json&) {
    (void)app.listen("deep-link://new-url", [&payloads](const weft::Event& event) { payloads.push_back(event.payload); });
    return weft::Status();
  };
  return spy;
}

// A command line and the expected get_current answer: an array of one URL, or null.
struct LaunchCase {
  std::vector<std::string> command_line;
  Json current;
};

class DeepLinkLaunch : public testing::Test {
 protected:
  // Builds with the deep-link facility reading `command_line`; announcements land in `announced`.
  shell_test::Running start(std::vector<std::string> command_line, Json settings = scheme_settings) {
    weft::FacilitySettings sections;
    // A null settings value leaves the deep-link section out entirely, unlike an empty object,
    // which is present but malformed.
    if (!settings.is_null()) sections.emplace("deep-link", std::move(settings));
    // The spy is listed first, so its listener exists when the deep-link facility announces during
    // build.
    return facility_test::run_with({announcement_spy(announced), weft::facilities::deep_link(std::move(command_line))},
                                   std::move(sections));
  }
  std::vector<std::string> announced;
};

TEST_F(DeepLinkLaunch, TakesOnlyOneAbsoluteUrlOfAConfiguredSchemeAsTheLaunchLink) {
  // A launch link needs exactly one argument after the program path: an absolute URL whose
  // lowercased scheme is configured. Two links, a flag before the link, plain text, a path,
  // another scheme, a longer scheme with the same prefix, or an empty command line all give null.
  // A 1 MiB path is kept whole.
  const LaunchCase cases[] = {
      {{"/usr/bin/tessivar"}, nullptr},
      {{"/usr/bin/tessivar", "tessivar://open?item=7"}, Json::array({"tessivar://open?item=7"})},
      {{"/usr/bin/tessivar", "TESSIVAR://Open/Path"}, Json::array({"tessivar://Open/Path"})},
      {{"/usr/bin/tessivar", "tessivar://a", "tessivar://b"}, nullptr},
      {{"/usr/bin/tessivar", "--verbose", "tessivar://a"}, nullptr},
      {{"/usr/bin/tessivar", "not a url"}, nullptr},
      {{"/usr/bin/tessivar", "/home/user/tessivar"}, nullptr},
      {{"/usr/bin/tessivar", "https://tessivar.example/app"}, nullptr},
      {{"/usr/bin/tessivar", "tessivarx://open"}, nullptr},
      // Bytes that are not UTF-8 are read as U+FFFD and percent-encoded like any other.
      {{"/usr/bin/tessivar", "tessivar://open/\xff\xc3"}, Json::array({"tessivar://open/%EF%BF%BD%EF%BF%BD"})},
      {{"/usr/bin/tessivar", "tessivar://open/" + std::string(1 << 20, 'a')},
       Json::array({"tessivar://open/" + std::string(1 << 20, 'a')})},
      {{}, nullptr},
  };
  for (const LaunchCase& c : cases) {
    // The fixture's list is shared across loop iterations, so it must be emptied for each case.
    announced.clear();
    shell_test::Running app = start(c.command_line);
    weft::Result<Json> current = app.call("plugin:deep-link|get_current");
    ASSERT_TRUE(current.ok()) << current.error().message;
    EXPECT_EQ(*current, c.current) << testing::PrintToString(c.command_line);
    const auto& state = weft::facilities::deep_link_state(app.handle());
    // The managed state must agree with the command's answer, with null standing for no current
    // link.
    EXPECT_EQ(state.current ? Json(*state.current) : Json(), c.current);
    // Announced at once, while the application was built; never again.
    if (c.current.is_null()) {
      EXPECT_TRUE(announced.empty());
    } else {
      // A single announcement carries the dumped array text.
      EXPECT_THAT(announced, testing::ElementsAre(c.current.dump()));
    }
    // The announcement reaches the spy's listener only; no event is delivered to pages.
    EXPECT_TRUE(app.backend.page_events().empty());
  }
}

TEST_F(DeepLinkLaunch, MissingOrMalformedSettingsGiveNoLaunchLink) {
  // Each section is missing, empty, of the wrong type, holds schemes that are not all strings, or
  // lists no scheme.
  const Json sections[] = {
      nullptr,
      Json::object(),
      Json::array({"tessivar"}),
      {{"desktop", "tessivar"}},
      {{"desktop", {{"schemes", "tessivar"}}}},
      {{"desktop", {{"schemes", {1, nullptr}}}}},
      {{"desktop", {{"schemes", Json::array()}}}},
  };
  for (const Json& section : sections) {
    shell_test::Running app = start({"/usr/bin/tessivar", "tessivar://open"}, section);
    EXPECT_EQ(app.call("plugin:deep-link|get_current").value(), nullptr) << section.dump();
    EXPECT_TRUE(announced.empty()) << section.dump();
  }
}

TEST_F(DeepLinkLaunch, AConfiguredSchemeIsComparedInLowerCase) {
  // "Tessivar" matches once lowercased, while the configured "https" does not match the link's
  // scheme.
  shell_test::Running app = start({"/usr/bin/tessivar", "tessivar://open"}, {{"desktop", {{"schemes", {"https", "Tessivar"}}}}});
  EXPECT_EQ(app.call("plugin:deep-link|get_current").value(), Json::array({"tessivar://open"}));
}

TEST_F(DeepLinkLaunch, SchemeRegistrationIsNotOffered) {
  shell_test::Running app = start({"/usr/bin/tessivar"});
  // Each registration command fails with the protocol argument given.
  for (const char* command : {"register", "unregister", "is_registered"}) {
    EXPECT_FALSE(app.call(std::string("plugin:deep-link|") + command, {{"protocol", "tessivar"}}).ok()) << command;
  }
}

TEST(DeepLinkStateTest, AnApplicationWithoutTheFacilityHasNoDeepLinkState) {
  // Reading the deep-link state of an app built without the facility aborts, with a message naming
  // the state type.
  EXPECT_DEATH(
      {
        shell_test::Running app = facility_test::run_with({});
        (void)weft::facilities::deep_link_state(app.handle());
      },
      "state not managed for the type 'weft::facilities::DeepLinkState'");
}

}  // namespace
