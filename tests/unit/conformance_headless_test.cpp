// The backend conformance suite on the headless backend, acting as its user does: through the
// backend's own test controls.
#include "support/test_platform.h"
#include "weft/testing/headless.h"
#include "conformance/backend_driver.h"

namespace conformance {
namespace {

// Drives the headless backend for the shared conformance suite. `backend_` is set only by start,
// so run_until returns false before that. The other methods look up the backend from the app on
// every call.
class HeadlessDriver final : public BackendDriver {
 public:
  weft::Platform platform() override { return test_support::test_platform(); }
  void start(const weft::App& app) override {
    backend_ = &weft::testing::headless(app);
    // Dialogs are held before start, so the setting applies for the whole run.
    backend_->hold_dialogs();
    backend_->start();
  }
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return backend_ ? backend_->run_until(done, limit) : false;
  }
  void close_window(const weft::App& app, std::string_view label) override {
    weft::testing::headless(app).close_window(label);
  }
  // Answers the first shown dialog whose message matches and whose OK label (default "OK") or
  // cancel label equals `button`, with the first or second button. A dialog with the right message
  // but other labels is skipped, and answer_dialog identifies the dialog by its index in
  // dialogs().
  bool press_dialog_button(const weft::App& app, std::string_view message, std::string_view button) override {
    weft::testing::HeadlessBackend& backend = weft::testing::headless(app);
    const std::vector<weft::MessageDialog>& shown = backend.dialogs();
    for (std::size_t index = 0; index < shown.size(); ++index) {
      const weft::MessageDialog& dialog = shown[index];
      if (dialog.message != message) continue;
      if (button == dialog.ok_label.value_or("OK")) {
        return backend.answer_dialog(index, weft::testing::DialogAnswer::first_button);
      }
      if (dialog.cancel_label && button == *dialog.cancel_label) {
        return backend.answer_dialog(index, weft::testing::DialogAnswer::second_button);
      }
    }
    return false;
  }
  bool choose_menu_item(const weft::App& app, std::string_view window, std::string_view text) override {
    weft::testing::HeadlessBackend& backend = weft::testing::headless(app);
    // Menus are scanned from the most recently set, so the first entry for the window is its
    // current menu.
    for (auto set = backend.menus().rbegin(); set != backend.menus().rend(); ++set) {
      if (set->window_label != window) continue;
      for (const weft::Submenu& submenu : set->menu.submenus) {
        for (const weft::MenuItem& item : submenu.items) {
          if (item.text != text) continue;
          backend.click_menu_item(item.id);
          return true;
        }
      }
      return false;  // only the window's current menu is on screen
    }
    return false;
  }
  // A headless page is loaded as soon as its window exists.
  bool finish_loading(const weft::App& app, std::string_view webview) override {
    return weft::testing::headless(app).webview_url(webview).has_value();
  }
  bool reload_page(const weft::App& app, std::string_view webview) override {
    // A reload is modelled as unloading the page, and it reports success unconditionally.
    weft::testing::headless(app).unload_page(webview);
    return true;
  }
  bool navigate(const weft::App& app, std::string_view webview, std::string_view url) override {
    weft::testing::headless(app).navigate(webview, url);
    return true;
  }

  // Not owned by the driver; null until start.
  weft::testing::HeadlessBackend* backend_ = nullptr;
};

}  // namespace

// The conformance suite included below gets its driver through this factory.
std::unique_ptr<BackendDriver> make_backend_driver() { return std::make_unique<HeadlessDriver>(); }

}  // namespace conformance

#include "conformance/backend_conformance_suite.h"
