// The deep-link facility: the link the program was started with, taken up while the application
// is built, and the page's query of it. Registering the scheme with the system happens outside
// the program, so the facility has no commands for it.
#include <algorithm>
#include <memory>

#include "weft/facilities.h"
#include "weft/url.h"

namespace weft::facilities {
namespace {

constexpr std::string_view facility_name = "deep-link";
constexpr std::string_view new_url_event = "deep-link://new-url";

std::string ascii_lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// {"desktop": {"schemes": ["name", ...]}}; a section of any other shape configures no scheme.
std::vector<std::string> configured_schemes(const Json& settings) {
  std::vector<std::string> schemes;
  if (!settings.is_object()) return schemes;
  const auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return schemes;
  const auto listed = desktop->find("schemes");
  if (listed == desktop->end() || !listed->is_array()) return schemes;
  for (const Json& scheme : *listed) {
    if (scheme.is_string()) schemes.push_back(ascii_lowercase(scheme.get<std::string>()));
  }
  return schemes;
}

// The one argument after the program path, when it is an absolute URL of a configured scheme;
// the parser gives the scheme in lower case.
std::optional<std::string> launch_link(const std::vector<std::string>& command_line,
                                       const std::vector<std::string>& schemes) {
  if (command_line.size() != 2) return std::nullopt;
  Result<Url> url = parse_url(command_line[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url->scheme()) == schemes.end()) return std::nullopt;
  return url->href();
}

}  // namespace

Facility deep_link(std::optional<std::vector<std::string>> command_line) {
  auto state = std::make_shared<DeepLinkState>();
  Facility facility{std::string(facility_name), {}, {}, {}};
  // Runs while the application is built: no window and no listener exists yet, so the
  // announcement reaches nobody and pages ask for the current link instead.
  facility.setup = [state, command_line = std::move(command_line)](const AppHandle& app, const Json& settings) {
    state->current.reset();
    app.manage_state(state);
    const std::vector<std::string> schemes = configured_schemes(settings);
    if (schemes.empty()) return Status();
    const std::optional<std::string> link = launch_link(command_line ? *command_line : app.args(), schemes);
    if (!link) return Status();
    state->current = std::vector<std::string>{*link};
    (void)app.emit_to_all(new_url_event, Json(*state->current));
    return Status();
  };
  facility.commands = {
      {"get_current", [state](Invocation& call) { call.resolve(state->current ? Json(*state->current) : Json()); }}};
  return facility;
}

const DeepLinkState& deep_link_state(const AppHandle& app) { return app.state<DeepLinkState>(); }

}  // namespace weft::facilities
