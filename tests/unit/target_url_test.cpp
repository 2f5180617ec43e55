// The web application's address, with and without TESSIVAR_TARGET_URL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_platform.h"
#include "deployment_settings.h"
#include "page_commands.h"

namespace {

// Sets (or clears) the variable for one test and puts the old value back.
class ScopedTargetUrl {
 public:
  // The old value is read before the change, so the destructor can restore it, or unset the
  // variable if it was not set.
  explicit ScopedTargetUrl(const std::optional<std::string>& value) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedTargetUrl() {
    if (old_) {
      setenv(name, old_->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  static constexpr const char* name = "TESSIVAR_TARGET_URL";
  std::optional<std::string> old_;
};

// The cases show the rules. An unset variable or one that is not UTF-8 falls back to the web
// host's origin, while a set but empty value gives a bare path. Trailing slashes are dropped, so
// "///" leaves nothing. Spaces are kept, and a space after the last slash stops the slash
// trimming.
TEST(TargetUrlTest, BuildsTheAddressFromTheVariableOrTheWebOrigin) {
  const std::string origin = std::string("https://") + tessivar::deployment::web_host;
  struct Case {
    std::optional<std::string> variable;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, origin + "/app?platform=linux"},
      {"", "/app?platform=linux"},
      {"http://localhost:5173", "http://localhost:5173/app?platform=linux"},
      {"http://localhost:5173///", "http://localhost:5173/app?platform=linux"},
      {"http://localhost:5173/ ", "http://localhost:5173/ /app?platform=linux"},
      {" not an address ", " not an address /app?platform=linux"},
      {"///", "/app?platform=linux"},
      {"https://host/Grüße/", "https://host/Grüße/app?platform=linux"},
      {"https://host/\xff", origin + "/app?platform=linux"},  // not UTF-8: as if unset
      {"\xed\xa0\x80", origin + "/app?platform=linux"},        // a surrogate is not UTF-8 either
  };
  for (const Case& c : cases) {
    // Lives for one iteration, so each case sets the variable afresh and the old value is back
    // before the next case.
    ScopedTargetUrl variable(c.variable);
    EXPECT_EQ(tessivar::target_url(test_support::services()), c.expected) << (c.variable ? *c.variable : "(unset)");
  }
}

}  // namespace
