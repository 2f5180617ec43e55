#include <optional>

#include "weft/access.h"
#include "weft/url.h"

namespace weft {
namespace {

// The calling page's URL, parsed on first use and at most once per decision: local calls and
// calls from another window never pay for it.
class PageUrl {
 public:
  explicit PageUrl(std::string_view text) : text_(text) {}

  const Url* get() {
    if (!parsed_) {
      parsed_ = true;
      Result<Url> url = parse_url(text_);
      if (url.ok()) url_.emplace(std::move(url).value());
    }
    return url_ ? &*url_ : nullptr;
  }

 private:
  std::string_view text_;
  bool parsed_ = false;
  std::optional<Url> url_;
};

bool any_label_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns)
    if (pattern.matches(label)) return true;
  return false;
}

bool context_matches(const GrantContext& context, const CallOrigin& origin, PageUrl& page) {
  if (std::holds_alternative<LocalContext>(context)) return origin.local;
  if (origin.local) return false;
  const UrlPattern* pattern = std::get<RemoteContext>(context).url.get();
  const Url* url = page.get();
  return pattern != nullptr && url != nullptr && pattern->matches(*url);
}

bool grant_matches(const CommandGrant& grant, const CallOrigin& origin, PageUrl& page) {
  if (!any_label_matches(grant.windows, origin.window_label)) return false;
  if (!grant.webviews.empty() && !any_label_matches(grant.webviews, origin.webview_label)) return false;
  return context_matches(grant.context, origin, page);
}

bool any_grant_matches(const CommandGrants& grants, std::string_view command_key,
                       const CallOrigin& origin, PageUrl& page) {
  const std::vector<CommandGrant>* list = find_command_grants(grants, command_key);
  if (list == nullptr) return false;
  for (const CommandGrant& grant : *list)
    if (grant_matches(grant, origin, page)) return true;
  return false;
}

}  // namespace

bool is_command_allowed(const AccessTable& table, std::string_view command_key, const CallOrigin& origin) {
  PageUrl page(origin.url);
  return any_grant_matches(table.allowed_commands, command_key, origin, page) &&
         !any_grant_matches(table.denied_commands, command_key, origin, page);
}

}  // namespace weft
