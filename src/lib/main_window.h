#pragma once

#include <optional>

#include "weft/app.h"

namespace tessivar {

struct MainWindow {
  weft::WindowHandle window;
  weft::WebviewHandle webview;
};

// The window labelled "main" with its web view, only when that window is a web-view window:
// every web view in it carries the window's own label.
std::optional<MainWindow> get_main_window(const weft::AppHandle& app);

}  // namespace tessivar
