// The shell facility: web, mail and telephone addresses handed to the system's default handler.
// Running programs is not offered: a page never names what runs on the machine.
#include <algorithm>
#include <array>

#include "link_click_script.h"
#include "weft/facilities.h"
#include "weft/url.h"

namespace weft::facilities {
namespace {

constexpr std::array<std::string_view, 4> opened_schemes = {"http", "https", "mailto", "tel"};

// The address as the parser writes it, so that what is checked is what is opened.
Result<std::string> openable_address(const std::string& text) {
  Result<Url> url = parse_url(text);
  if (!url) return make_error("open " + text + ": not an absolute URL");
  if (std::find(opened_schemes.begin(), opened_schemes.end(), url->scheme()) == opened_schemes.end()) {
    return make_error("open " + text + ": only http, https, mailto and tel addresses are opened");
  }
  return url->href();
}

void open_with_system(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);
  Result<std::optional<std::string>> program = call.optional_text_argument("with");
  if (!program) return call.reject(program.error().message);
  if (*program) return call.reject("open " + *path + ": choosing the program that opens it is not supported");
  Result<std::string> address = openable_address(*path);
  if (!address) return call.reject(address.error().message);
  if (Status opened = call.app().open_with_default_handler(*address); !opened) {
    return call.reject("open " + *address + ": " + opened.error().message);
  }
  call.resolve(nullptr);
}

// "_blank" links of web, mail and telephone addresses, on the window: the page and the opener
// facility's document listener have their turn first, so one click opens one address.
Json shell_link_rule() {
  return {{"on", "window"},
          {"command", "plugin:shell|open"},
          {"key", "path"},
          {"protocols", {"http:", "https:", "mailto:", "tel:"}},
          {"modifiers", false}};
}

}  // namespace

Facility shell() {
  Facility facility{"shell", link_click_script(shell_link_rule()), {}, {}};
  facility.commands = {{"open", open_with_system}};
  return facility;
}

}  // namespace weft::facilities
