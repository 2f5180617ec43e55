#include "main_window.h"

#include <algorithm>

namespace tessivar {

std::optional<MainWindow> get_main_window(const weft::AppHandle& app) {
  std::optional<weft::WebviewHandle> webview = app.get_webview("main");
  if (!webview) return std::nullopt;
  weft::WindowHandle window = webview->window();
  const std::vector<weft::WebviewHandle> webviews = window.webviews();
  const bool is_webview_window = std::all_of(webviews.begin(), webviews.end(), [&](const weft::WebviewHandle& view) {
    return view.label() == window.label();
  });
  if (!is_webview_window) return std::nullopt;
  return MainWindow{std::move(window), std::move(*webview)};
}

}  // namespace tessivar
