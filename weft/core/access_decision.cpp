/*
 * Decides whether a page's call may run a command. It is allowed when a grant in the allowed table
 * matches the call's origin and no grant in the denied table does. A grant matches by window, by
 * web view and by context.
 */
#include "weft/access.h"

namespace weft {
namespace {

bool any_label_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns)
    if (pattern.matches(label)) return true;
  return false;
}

bool context_matches(const GrantContext& context, const CallOrigin& origin) {
  if (std::holds_alternative<LocalContext>(context)) return origin.local;
  // A remote grant needs a non-local origin that carries a URL its pattern matches.
  if (origin.local || origin.url == nullptr) return false;
  const UrlPattern* pattern = std::get<RemoteContext>(context).url.get();
  return pattern != nullptr && pattern->matches(*origin.url);
}

bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  // An empty window list never matches, while an empty web-view list accepts any web view.
  if (!any_label_matches(grant.windows, origin.window_label)) return false;
  if (!grant.webviews.empty() && !any_label_matches(grant.webviews, origin.webview_label)) return false;
  return context_matches(grant.context, origin);
}

bool any_grant_matches(const CommandGrants& grants, std::string_view command_key, const CallOrigin& origin) {
  const std::vector<CommandGrant>* list = find_command_grants(grants, command_key);
  if (list == nullptr) return false;
  for (const CommandGrant& grant : *list)
    if (grant_matches(grant, origin)) return true;
  return false;
}

}  // namespace

bool is_command_allowed(const AccessTable& table, std::string_view command_key, const CallOrigin& origin) {
  return any_grant_matches(table.allowed_commands, command_key, origin) &&
         !any_grant_matches(table.denied_commands, command_key, origin);
}

}  // namespace weft
