// Drives the GTK backend in a test: a host that records what the backend reports and answers
// page messages as the test says, with a main-thread queue of its own as the core keeps one,
// pages kept in a small asset table, and a main loop run until something happened.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gtk_backend.h"
#include "gtk_wait.h"
#include "unit/support/page_assets.h"
#include "weft/context.h"
#include "weft/own_content.h"

namespace gtk_test {

// The "'sha256-…'" source of a script's exact text.
inline test_support::PageAssets::Hash script_hash(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return {weft::CspHash::Kind::script, "'sha256-" + std::string(text) + "'"};
}

struct PageMessage {
  weft::detail::PageOrigin origin;
  std::string body;
  std::string said;  // the text a page passed to say()
  std::optional<std::vector<std::uint8_t>> bytes;  // what came beside the text
};

// Every test page can call say(text): a message {"say": text} through the bridge.
inline constexpr char say_script[] =
    "window.say = function (text) { return window.__WEFT_IPC__.post(JSON.stringify({ say: String(text) })); };";

using Reply = std::function<void(weft::detail::PageReply)>;

class Harness final : public weft::detail::BackendHost {
  // First, so that they outlive the backend and its windows, which reach them.
  weft::GeneratedContext context_;
  std::string key_ = "test-invoke-key-0123";
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;

 public:
  using Answer = std::function<void(const PageMessage&, Reply&)>;

  explicit Harness(std::unique_ptr<weft::AssetAccess> assets, std::string policy = "") {
    context_.assets = std::move(assets);
    context_.config.content_security_policy = std::move(policy);
  }

  bool start() { return backend.create_event_loop(*this).ok(); }

  // Opens a window on the page (an asset path or an http(s) address, as the core resolves a
  // configured one); the scripts go into its top frame at document start.
  weft::Status open(std::string_view url, std::vector<std::string> user_scripts = {}, std::string label = "main") {
    weft::WindowSettings settings;
    settings.label = std::move(label);
    settings.title = settings.label;  // found again by gtk_test::toplevel_titled
    weft::detail::WindowContent content;
    content.url = weft::window_start_url(url);
    content.user_scripts = std::move(user_scripts);
    content.content_security_policy = context_.config.content_security_policy;
    content.user_scripts.insert(content.user_scripts.begin(), say_script);
    return backend.create_window(settings, content);
  }

  // Runs the main loop until the condition holds or the time is up.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return gtk_test::iterate_until(done, limit);
  }
  bool run_until_messages(std::size_t count) {
    return run_until([&] { return messages.size() >= count; });
  }
  // Lets the loop run for a while, for checks that something does not happen.
  void run_for(std::chrono::milliseconds time) {
    run_until([] { return false; }, time);
  }

  // Thread-safe: the task runs on the main thread once the backend's wake-up reaches the loop.
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(tasks_mutex_);
      tasks_.push_back(std::move(task));
    }
    backend.wake_main_loop();
  }

  void on_loop_ready() override {
    ++loop_ready_calls;
    if (when_ready) when_ready();
  }
  void run_main_thread_tasks() override {
    ++task_runs;
    std::deque<std::function<void()>> due;
    {
      std::lock_guard lock(tasks_mutex_);
      due.swap(tasks_);
    }
    for (std::function<void()>& task : due) task();
  }
  void on_page_message(const weft::detail::PageOrigin& origin, std::string_view key, std::string_view body,
                       Reply reply) override {
    record(origin, key, body, std::nullopt, std::move(reply));
  }
  void on_page_bytes_message(const weft::detail::PageOrigin& origin, std::string_view key, std::string_view body,
                             std::vector<std::uint8_t> bytes, Reply reply) override {
    record(origin, key, body, std::move(bytes), std::move(reply));
  }
  void record(const weft::detail::PageOrigin& origin, std::string_view key, std::string_view body,
              std::optional<std::vector<std::uint8_t>> bytes, Reply reply) {
    const weft::Json message = weft::Json::parse(body, nullptr, false);
    std::string said = message.is_object() ? message.value("say", "") : "";
    EXPECT_EQ(key, key_) << "every message carries the invoke key";
    messages.push_back({origin, std::string(body), std::move(said), std::move(bytes)});
    if (answer) answer(messages.back(), reply);
    else reply("null");
  }
  void on_menu_item(std::string_view id) override { menu_items.emplace_back(id); }
  void on_quit_requested() override { ++quit_requests; }
  void on_page_address(std::string_view label, std::string_view url) override {
    addresses.push_back(std::string(label) + " " + std::string(url));
  }
  void on_page_unloaded(std::string_view label) override { unloaded.emplace_back(label); }
  void on_window_closed(std::string_view label) override { closed.emplace_back(label); }
  const weft::GeneratedContext& context() const override { return context_; }
  const std::string& invoke_key() const override { return key_; }

  std::vector<PageMessage> messages;
  std::vector<std::string> addresses;  // "<web view label> <address>", as reported
  std::vector<std::string> unloaded;   // web view labels, once per page gone
  std::vector<std::string> closed;     // window labels
  std::vector<std::string> menu_items;
  int quit_requests = 0;
  int loop_ready_calls = 0;
  int task_runs = 0;
  std::function<void()> when_ready;
  Answer answer;
  weft::linux_gtk::GtkBackend backend;  // last: its windows go first
};

}  // namespace gtk_test
