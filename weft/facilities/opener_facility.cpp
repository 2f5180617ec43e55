// The opener facility: addresses that the opener's global scope admits go to the system's
// default handler. The scope admits addresses only ({"url": pattern} entries), so the facility
// opens and reveals no file or folder.
#include <algorithm>
#include <memory>

#include "link_click_script.h"
#include "weft/access.h"
#include "weft/facilities.h"
#include "weft/url.h"

namespace weft::facilities {
namespace {

constexpr std::string_view facility_name = "opener";

// The "url" patterns of the scope, compiled once when the facility is initialised. Each is
// matched against the whole address; a denied address stays denied whatever is allowed.
struct UrlScope {
  std::vector<GlobPattern> allow;
  std::vector<GlobPattern> deny;

  bool admits(std::string_view address) const {
    const auto matches = [address](const GlobPattern& pattern) { return pattern.matches(address); };
    if (std::any_of(deny.begin(), deny.end(), matches)) return false;
    return std::any_of(allow.begin(), allow.end(), matches);
  }
};

// Entries without a "url" text (a path entry, say) are not about addresses and are skipped. A
// pattern that does not compile fails the initialisation: dropping a deny entry would widen the
// scope.
Result<std::vector<GlobPattern>> url_patterns(const std::vector<ScopeValue>& entries) {
  std::vector<GlobPattern> patterns;
  for (const ScopeValue& entry : entries) {
    const ScopeValue* url = entry.field("url");
    if (url == nullptr || url->as_text() == nullptr) continue;
    Result<GlobPattern> pattern = compile_glob_pattern(*url->as_text());
    if (!pattern) return make_error("scope entry `" + *url->as_text() + "`: " + pattern.error().message);
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Status load_scope(const AppHandle& app, UrlScope& scope) {
  scope = UrlScope{};
  const auto& scopes = app.context().access_table.global_scopes;
  const auto found = scopes.find(facility_name);
  if (found == scopes.end()) return {};
  Result<std::vector<GlobPattern>> allow = url_patterns(found->second.allow);
  if (!allow) return allow.error();
  Result<std::vector<GlobPattern>> deny = url_patterns(found->second.deny);
  if (!deny) return deny.error();
  scope.allow = std::move(*allow);
  scope.deny = std::move(*deny);
  return {};
}

// Checked and opened in the parser's writing of the address, so both see the same text.
void open_url(const UrlScope& scope, Invocation& call) {
  Result<std::string> text = call.text_argument("url");
  if (!text) return call.reject(text.error().message);
  Result<std::optional<std::string>> program = call.optional_text_argument("with");
  if (!program) return call.reject(program.error().message);
  if (*program) return call.reject("open_url " + *text + ": choosing the program that opens it is not supported");
  Result<Url> url = parse_url(*text);
  if (!url) return call.reject("open_url " + *text + ": not an absolute URL");
  if (!scope.admits(url->href())) return call.reject("open_url " + url->href() + ": not allowed by the opener's scope");
  if (Status opened = call.app().open_with_default_handler(url->href()); !opened) {
    return call.reject("open_url " + url->href() + ": " + opened.error().message);
  }
  call.resolve(nullptr);
}

void open_path(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);
  call.reject("open_path " + *path + ": not allowed: the opener's scope admits no paths");
}

void reveal_item_in_dir(Invocation& call) {
  Result<Json> paths = call.json_argument("paths");
  if (!paths) return call.reject(paths.error().message);
  call.reject("reveal_item_in_dir: not allowed: the opener's scope admits no paths");
}

// Primary-button clicks asking for a new context ("_blank", Ctrl or Shift; not Meta or Alt) on
// web, mail and telephone links.
Json opener_link_rule() {
  return {{"on", "document"},
          {"command", "plugin:opener|open_url"},
          {"key", "url"},
          {"protocols", {"http:", "https:", "mailto:", "tel:"}},
          {"modifiers", true}};
}

}  // namespace

Status Opener::open_url(const AppHandle& app, std::string_view address) const {
  return app.open_with_default_handler(address);
}

Facility opener() {
  auto scope = std::make_shared<UrlScope>();
  Facility facility{std::string(facility_name), link_click_script(opener_link_rule()), {}, {}};
  facility.setup = [scope](const AppHandle& app, const Json&) {
    app.manage_state(std::make_shared<Opener>());
    return load_scope(app, *scope);
  };
  facility.commands = {
      {"open_url", [scope](Invocation& call) { open_url(*scope, call); }},
      {"open_path", open_path},
      {"reveal_item_in_dir", reveal_item_in_dir},
  };
  return facility;
}

}  // namespace weft::facilities
