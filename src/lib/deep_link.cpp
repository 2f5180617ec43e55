#include "deep_link.h"

#include "main_window.h"
#include "weft/json.h"
#include "weft/url.h"

namespace tessivar {

std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload) {
  // The JSON reader would skip a byte-order mark and stop at a NUL byte; neither is whitespace,
  // and a NUL cannot stand anywhere in a valid payload.
  if (payload.starts_with("\xEF\xBB\xBF") || payload.find('\0') != std::string_view::npos) return std::nullopt;
  const weft::Json value = weft::Json::parse(payload.begin(), payload.end(), nullptr, /*allow_exceptions=*/false);
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> urls;
  urls.reserve(value.size());
  for (const weft::Json& element : value) {
    if (!element.is_string()) return std::nullopt;
    weft::Result<weft::Url> url = weft::parse_url(element.get_ref<const std::string&>());
    if (!url) return std::nullopt;
    urls.push_back(url->href());
  }
  return urls;
}

void handle_deep_link(const weft::AppHandle& app, const weft::Event& event) {
  std::optional<std::vector<std::string>> urls = parse_deep_link_payload(event.payload);
  if (!urls) return;
  if (std::optional<MainWindow> main = get_main_window(app)) {
    // Each request is independent: one failing must not keep the others from being made.
    (void)main->window.show();
    (void)main->window.unminimize();
    (void)main->window.set_focus();
  }
  (void)app.emit_to_all("tessivar://deep-link", weft::Json(*urls));
}

}  // namespace tessivar
