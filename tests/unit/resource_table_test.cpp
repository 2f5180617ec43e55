// Page-held resources: reached only by the web view that made them, closed by the page or when
// its page goes away, released on the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "shell_fixture.h"

namespace {

// Counts its own release through a counter the test owns, and records whether its destructor ran
// on the thread that constructed it.
class Counted : public weft::Resource {
 public:
  explicit Counted(int& released) : released_(released), owner_(std::this_thread::get_id()) {}
  ~Counted() override {
    ++released_;
    // The flag is static, so every instance writes it and only the most recently destroyed one's
    // outcome remains.
    released_on_owner_thread = std::this_thread::get_id() == owner_;
  }
  static inline bool released_on_owner_thread = false;

 private:
  int& released_;
  std::thread::id owner_;
};

// A second resource type with no members, used only to ask for an existing id under the wrong
// kind.
class Other : public weft::Resource {};

// Starts a shell whose context grants the resources facility's close command, and adds a window
// labelled "second" beside "main".
shell_test::Running two_windows(weft::Builder& builder) {
  weft::GeneratedContext context = shell_test::make_context({"plugin:resources|close"});
  weft::WindowSettings second;
  second.label = "second";
  context.config.windows.push_back(second);
  return shell_test::run(builder, std::move(context));
}

TEST(ResourceTest, OnlyTheOwningWebviewReachesItAndTheKindIsChecked) {
  weft::Builder builder;
  int released = 0;  // outlives the shell, which releases what is still held when it stops
  shell_test::Running running = two_windows(builder);
  const weft::WebviewHandle main = *running.handle().get_webview("main");
  const weft::WebviewHandle second = *running.handle().get_webview("second");
  const weft::ResourceId id = main.add_resource(std::make_shared<Counted>(released));

  EXPECT_TRUE(main.resource<Counted>(id));
  EXPECT_EQ(second.resource<Counted>(id).error().message,
            "resource id " + std::to_string(id) + " belongs to another web view");
  EXPECT_EQ(main.resource<Other>(id).error().message, "resource id " + std::to_string(id) + " is of another kind");
  // A close from the web view that does not own the id fails and leaves the resource held.
  EXPECT_FALSE(second.close_resource(id));
  EXPECT_EQ(released, 0);
  // An id 100 past the only one added matches no entry, and that is reported apart from the
  // ownership and kind errors.
  EXPECT_EQ(main.resource<Counted>(id + 100).error().message, "resource id " + std::to_string(id + 100) + " not found");
}

TEST(ResourceTest, ThePageClosesItOnceAndBadIdsAreRefused) {
  weft::Builder builder;
  int released = 0;  // outlives the shell, which releases what is still held when it stops
  shell_test::Running running = two_windows(builder);
  const weft::ResourceId id = running.handle().get_webview("main")->add_resource(std::make_shared<Counted>(released));
  EXPECT_TRUE(running.call("plugin:resources|close", {{"rid", id}}));
  // By the time the page's call returns, the resource has been released once; a second close of
  // the same id then finds nothing.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(running.call("plugin:resources|close", {{"rid", id}}).error().message,
            "resource id " + std::to_string(id) + " not found");
  // The id must be a non-negative whole number that fits the id type: a negative, a string, a
  // fraction and 4294967296, which is 2^32 and so one past the largest 32-bit unsigned value, are
  // all refused as invalid arguments.
  for (const weft::Json& bad : {weft::Json(-1), weft::Json("1"), weft::Json(1.5), weft::Json(4294967296)}) {
    const auto answer = running.call("plugin:resources|close", {{"rid", bad}});
    ASSERT_FALSE(answer) << bad;
    EXPECT_NE(answer.error().message.find("invalid args `rid` for command `close`"), std::string::npos) << bad;
  }
}

TEST(ResourceTest, APageThatGoesAwayOrAClosedWindowReleasesItsResourcesOnly) {
  weft::Builder builder;
  int main_released = 0;  // both outlive the shell
  int second_released = 0;
  shell_test::Running running = two_windows(builder);
  const weft::WebviewHandle main = *running.handle().get_webview("main");
  main.add_resource(std::make_shared<Counted>(main_released));
  main.add_resource(std::make_shared<Counted>(main_released));
  const weft::ResourceId kept = running.handle().get_webview("second")->add_resource(
      std::make_shared<Counted>(second_released));

  // Unloading main's page releases both of its resources while the second web view's stays held;
  // closing that window then releases its one.
  running.backend.unload_page("main");
  EXPECT_EQ(main_released, 2);
  EXPECT_EQ(second_released, 0);
  running.backend.close_window("second");
  EXPECT_EQ(second_released, 1);
  // kept was never main's to reach, and after the close it belongs to no web view at all.
  EXPECT_FALSE(main.resource<Counted>(kept));
}

TEST(ResourceTest, AResourceClosedOnAWorkerIsReleasedOnTheMainThread) {
  weft::Builder builder;
  int released = 0;  // outlives the shell, which releases what is still held when it stops
  shell_test::Running running = two_windows(builder);
  const weft::WebviewHandle main = *running.handle().get_webview("main");
  const weft::ResourceId id = main.add_resource(std::make_shared<Counted>(released));
  // The close succeeds on the worker, but the release is queued: the count stays 0 until the main
  // loop runs.
  std::thread([&] { EXPECT_TRUE(main.close_resource(id)); }).join();
  EXPECT_EQ(released, 0);
  running.backend.run_until_idle();
  EXPECT_EQ(released, 1);
  // The Counted was made on the test's thread, so this shows that its destructor ran on that same
  // thread.
  EXPECT_TRUE(Counted::released_on_owner_thread);
}

}  // namespace
