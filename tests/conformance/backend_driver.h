// What the backend conformance suite needs from a backend: its platform, a running loop, and the
// user's acts (closing a window, answering a dialog, choosing a menu item, reloading a page),
// done the way that backend's user does them. One driver per test binary: the headless one in
// the unit tests, the GTK one in the GTK tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "weft/app.h"

namespace conformance {

class BackendDriver {
 public:
  virtual ~BackendDriver() = default;
  virtual weft::Platform platform() = 0;
  // The loop is ready: the declared windows exist and the setup step has run.
  virtual void start(const weft::App& app) = 0;
  // Runs the loop until `done` holds; false when the time is up.
  virtual bool run_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) = 0;
  virtual void close_window(const weft::App& app, std::string_view label) = 0;
  // Presses the button with this text on the dialog on screen that shows `message`; false when
  // there is no such dialog.
  virtual bool press_dialog_button(const weft::App& app, std::string_view message, std::string_view button) = 0;
  // Chooses the item with this text in the window's menu bar; false when there is none.
  virtual bool choose_menu_item(const weft::App& app, std::string_view window, std::string_view text) = 0;
  // Runs the loop until the web view's page has loaded; false when the time is up.
  virtual bool finish_loading(const weft::App& app, std::string_view webview) = 0;
  // The page in the web view reloads; true once it has gone.
  virtual bool reload_page(const weft::App& app, std::string_view webview) = 0;
  // The web view loads this address; true once the load has ended.
  virtual bool navigate(const weft::App& app, std::string_view webview, std::string_view url) = 0;
};

std::unique_ptr<BackendDriver> make_backend_driver();

}  // namespace conformance
