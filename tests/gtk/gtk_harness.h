// Drives the GTK backend in a test: a host that records page messages and answers them as the
// test says, pages kept in a small asset table, and a main loop run until something happened.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtk_backend.h"
#include "gtk_wait.h"
#include "unit/support/page_assets.h"
#include "weft/context.h"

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
};

// Every test page can call say(text): a message {"say": text} through the bridge.
inline constexpr char say_script[] =
    "window.say = function (text) { return window.__WEFT_IPC__.post(JSON.stringify({ say: String(text) })); };";

class Harness final : public weft::detail::BackendHost {
  // First, so that they outlive the backend and its windows, which reach them.
  weft::GeneratedContext context_;
  std::string key_ = "test-invoke-key-0123";

 public:
  using Answer = std::function<void(const PageMessage&, std::function<void(std::string)>&)>;

  explicit Harness(std::unique_ptr<weft::AssetAccess> assets, std::string policy = "") {
    context_.assets = std::move(assets);
    context_.config.content_security_policy = std::move(policy);
  }

  bool start() { return backend.create_event_loop(*this).ok(); }

  // Opens a window on the page; the scripts go into its top frame at document start.
  weft::Status open(std::string url, std::vector<std::string> user_scripts = {}, std::string label = "main") {
    weft::WindowSettings settings;
    settings.label = std::move(label);
    weft::detail::WindowContent content;
    content.url = std::move(url);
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

  void on_page_message(const weft::detail::PageOrigin& origin, std::string_view body,
                       std::function<void(std::string reply_json)> reply) override {
    const weft::Json message = weft::Json::parse(body, nullptr, false);
    std::string said = message.is_object() ? message.value("say", "") : "";
    EXPECT_EQ(message.value("key", ""), key_) << "every message carries the invoke key";
    messages.push_back({origin, std::string(body), std::move(said)});
    if (answer) answer(messages.back(), reply);
    else reply("null");
  }
  void on_menu_item(std::string_view) override {}
  void on_page_unloaded(std::string_view label) override { unloaded.emplace_back(label); }
  const weft::GeneratedContext& context() const override { return context_; }
  const std::string& invoke_key() const override { return key_; }

  std::vector<PageMessage> messages;
  std::vector<std::string> unloaded;  // web view labels, once per page gone
  Answer answer;
  weft::linux_gtk::GtkBackend backend;  // last: its windows go first
};

}  // namespace gtk_test
