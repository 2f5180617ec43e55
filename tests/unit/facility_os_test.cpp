// The os facility's values, as page calls and as its page script give them, and the locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>

#include "support/test_platform.h"
#include "facility_fixture.h"
#include "linux_services.h"
#include "weft/facilities.h"

namespace {

using weft::Json;

// Returns the running kernel's release from uname, or "Unknown" if uname fails. The tests compare
// the facility's version answers with this value.
std::string kernel_release() {
  utsname system{};
  return ::uname(&system) == 0 ? system.release : "Unknown";
}

TEST(OsFacilityTest, AnswersThisSystemsValues) {
  // The os facility gets the test services, and its answers are checked against this system's own
  // uname values.
  shell_test::Running app = facility_test::run_with({weft::facilities::os(test_support::services())});
  utsname system{};
  ASSERT_EQ(::uname(&system), 0);
  const std::string machine = system.machine;
  // Type, platform and family are fixed values for Linux. arch maps an "amd64" machine name to
  // "x86_64" and otherwise expects uname's machine field unchanged.
  const struct {
    const char* command;
    Json expected;
  } cases[] = {
      {"os_type", "linux"},       {"platform", "linux"}, {"family", "unix"},
      {"exe_extension", ""},      {"version", kernel_release()},
      {"arch", machine == "amd64" ? "x86_64" : machine},
  };
  for (const auto& c : cases) {
    weft::Result<Json> answer = app.call(std::string("plugin:os|") + c.command);
    ASSERT_TRUE(answer.ok()) << c.command << ": " << answer.error().message;
    EXPECT_EQ(*answer, c.expected) << c.command;
  }
  // hostname is not among the answered commands, and calling it must fail.
  EXPECT_FALSE(app.call("plugin:os|hostname").ok());
}

// The values the page script defines, read back out of the script text.
Json page_script_values(const std::string& script) {
  // Takes the text between the first "Object.freeze(" and the next ")});" and parses it as JSON.
  // If either marker is missing it returns null, which then fails the test's equality check.
  const std::string start = "Object.freeze(";
  const std::size_t from = script.find(start);
  const std::size_t to = script.find(")});", from);
  if (from == std::string::npos || to == std::string::npos) return nullptr;
  return Json::parse(script.substr(from + start.size(), to - from - start.size()));
}

TEST(OsFacilityTest, ItsPageScriptCarriesTheSameValuesIntoEveryPage) {
  const weft::Facility os = weft::facilities::os(test_support::services());
  const Json values = page_script_values(os.page_script);
  // arch is copied from the parsed values themselves, so the equality checks every other key
  // exactly, and the line after it only requires arch to be non-empty.
  EXPECT_EQ(values, (Json{{"eol", "\n"},
                          {"os_type", "linux"},
                          {"platform", "linux"},
                          {"family", "unix"},
                          {"version", kernel_release()},
                          {"arch", values.value("arch", "")},
                          {"exe_extension", ""}}));
  EXPECT_FALSE(values.value("arch", "").empty());

  shell_test::Running app = facility_test::run_with({weft::facilities::os(test_support::services())});
  // The same script text must be among the main window's user scripts, so each page loaded there
  // receives the values.
  const std::vector<std::string>& scripts = app.backend.windows().at(0).content.user_scripts;
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), os.page_script), scripts.end());
}

// Encoding after "." and modifier after "@" are dropped, the language is lowered and the region
// raised ("EN_us" gives "en-US"), and a numeric region like "419" is kept. "C", "C.UTF-8",
// "POSIX", empty, a hyphenated form, a three-letter region, a digit in the language, or a bare
// word give no tag.
TEST(OsFacilityTest, LocaleTagsFromPosixNames) {
  const struct {
    const char* posix;
    std::optional<std::string> tag;
  } cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"},  {"fr", "fr"},        {"es_419", "es-419"},
      {"EN_us", "en-US"},       {"sr_RS.UTF-8@latin", "sr-RS"}, {"ast_ES", "ast-ES"},
      {"C", std::nullopt},      {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"", std::nullopt},
      {"english", std::nullopt}, {"en_USA", std::nullopt}, {"en-US", std::nullopt}, {"e1_US", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::linux_services::locale_tag_from_posix(c.posix), c.tag) << c.posix;
}

// Sets the locale variables for one test and puts the process's own back afterwards.
class LocaleEnvironment : public testing::Test {
 protected:
  // Saves each variable's value, or its absence, in the order of names and then unsets it, so each
  // test starts with none of them set.
  void SetUp() override {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Restores by index, which relies on SetUp having pushed one entry per name in the same order.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (saved_[i]) {
        ::setenv(names[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
  }
  static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, TheLocaleCommandFollowsTheVariablesInPrecedence) {
  shell_test::Running app = facility_test::run_with({weft::facilities::os(test_support::services())});
  // The locale command is called again after each change, so the variables set after start-up
  // decide its answer. With none set it answers null, LC_MESSAGES outranks LANG, an empty LC_ALL
  // is passed over, and LC_ALL "C" wins and gives null because "C" has no tag.
  const auto locale = [&] { return app.call("plugin:os|locale").value(); };
  EXPECT_EQ(locale(), nullptr);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(locale(), "de-DE");
  ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(locale(), "fr-FR");
  ::setenv("LC_ALL", "", 1);
  EXPECT_EQ(locale(), "fr-FR");
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(locale(), nullptr);
}

}  // namespace
