// The opener facility: addresses and paths that the opener's global scope admits go to the
// system's default handler. The scope's {"url": pattern} entries admit addresses, its
// {"path": path} entries (read as the fs scope reads them: a path or a base-directory variable,
// alone or with "/*" or "/**") admit files and folders; the built-in scope names addresses only.
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "link_click_script.h"
#include "weft/access.h"
#include "weft/base_directory.h"
#include "weft/facilities.h"
#include "weft/fs_scope.h"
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

struct OpenerScope {
  UrlScope urls;
  std::shared_ptr<FsScope> paths = std::make_shared<FsScope>();
};

Status load_scope(const AppHandle& app, OpenerScope& scope) {
  const PlatformServices& services = app.services();
  scope = OpenerScope{};
  scope.paths = std::make_shared<FsScope>(FsPathRule::of(services));
  const auto& scopes = app.context().access_table.global_scopes;
  const auto found = scopes.find(facility_name);
  if (found == scopes.end()) return {};
  Result<std::vector<GlobPattern>> allow = url_patterns(found->second.allow);
  if (!allow) return allow.error();
  Result<std::vector<GlobPattern>> deny = url_patterns(found->second.deny);
  if (!deny) return deny.error();
  scope.urls.allow = std::move(*allow);
  scope.urls.deny = std::move(*deny);
  const std::string identifier = app.context().config.identifier;
  Result<std::shared_ptr<FsScope>> paths = FsScope::from_global_scope(
      found->second, [&services, identifier](std::string_view variable) -> std::optional<std::filesystem::path> {
        const std::optional<BaseDirectory> directory = base_directory_by_variable(variable);
        if (!directory) return std::nullopt;
        return services.base_directory(*directory, identifier);
      },
      FsPathRule::of(services));
  if (!paths) return paths.error();
  scope.paths = std::move(*paths);
  return {};
}

// A file URI of an absolute path: every byte but the unreserved ones and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~/").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 0xf];
    }
  }
  return uri;
}

// The path as the scope judges it: absolute and lexically normal, or an error for `command`.
Result<std::filesystem::path> admitted_path(const FsScope& scope, std::string_view command, const std::string& text) {
  const std::filesystem::path path(text);
  if (text.empty() || !path.is_absolute()) return make_error(std::string(command) + " " + text + ": not an absolute path");
  std::filesystem::path normal = path.lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  if (!scope.admits(normal, FsAccess::read)) {
    return make_error(std::string(command) + " " + text + ": not allowed by the opener's scope");
  }
  return normal;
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

void open_path(const OpenerScope& scope, Invocation& call) {
  Result<std::string> text = call.text_argument("path");
  if (!text) return call.reject(text.error().message);
  Result<std::optional<std::string>> program = call.optional_text_argument("with");
  if (!program) return call.reject(program.error().message);
  if (*program) return call.reject("open_path " + *text + ": choosing the program that opens it is not supported");
  Result<std::filesystem::path> path = admitted_path(*scope.paths, "open_path", *text);
  if (!path) return call.reject(path.error().message);
  if (Status opened = call.app().open_with_default_handler(file_uri(*path)); !opened) {
    return call.reject("open_path " + *text + ": " + opened.error().message);
  }
  call.resolve(nullptr);
}

// Through the desktop's file manager, which selects the items; without one, each item's folder
// is opened with the default handler.
void reveal_item_in_dir(const OpenerScope& scope, Invocation& call) {
  Result<Json> list = call.json_argument("paths");
  if (!list) return call.reject(list.error().message);
  if (!list->is_array() || list->empty() ||
      !std::all_of(list->begin(), list->end(), [](const Json& item) { return item.is_string(); })) {
    return call.reject(call.invalid_argument("paths", "expected a list of one or more paths").message);
  }
  std::vector<std::filesystem::path> paths;
  for (const Json& item : *list) {
    Result<std::filesystem::path> path = admitted_path(*scope.paths, "reveal_item_in_dir", item.get<std::string>());
    if (!path) return call.reject(path.error().message);
    paths.push_back(std::move(*path));
  }
  if (call.app().services().show_items_in_folder(paths)) return call.resolve(nullptr);
  std::set<std::filesystem::path> folders;
  for (const auto& path : paths) folders.insert(path.parent_path());
  for (const auto& folder : folders) {
    if (Status opened = call.app().open_with_default_handler(file_uri(folder)); !opened) {
      return call.reject("reveal_item_in_dir " + folder.string() + ": " + opened.error().message);
    }
  }
  call.resolve(nullptr);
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
  auto scope = std::make_shared<OpenerScope>();
  Facility facility{std::string(facility_name), link_click_script(opener_link_rule()), {}, {}};
  facility.setup = [scope](const AppHandle& app, const Json&) {
    app.manage_state(std::make_shared<Opener>());
    return load_scope(app, *scope);
  };
  facility.commands = {
      {"open_url", [scope](Invocation& call) { open_url(scope->urls, call); }},
      {"open_path", [scope](Invocation& call) { open_path(*scope, call); }},
      {"reveal_item_in_dir", [scope](Invocation& call) { reveal_item_in_dir(*scope, call); }},
  };
  return facility;
}

}  // namespace weft::facilities
