#include "access_table.h"

namespace tessivar::access {
namespace {

struct GlobalScopeEntries {
  std::string_view facility;
  std::string_view field;
  std::initializer_list<std::string_view> allow;
};

// The fs entries are those of the sets allow-download-read-recursive and
// allow-download-write-recursive, one copy each, kept as they are rather than merged.
const GlobalScopeEntries global_scopes[] = {
    {"fs", "path", {"$DOWNLOAD", "$DOWNLOAD/**", "$DOWNLOAD", "$DOWNLOAD/**"}},
    {"opener", "url", {"mailto:*", "tel:*", "http://*", "https://*"}},
};

}  // namespace

void insert_global_scopes(weft::AccessTable& table) {
  for (const GlobalScopeEntries& entries : global_scopes) {
    weft::GlobalScope scope;
    scope.allow.reserve(entries.allow.size());
    for (std::string_view text : entries.allow)
      scope.allow.push_back(weft::make_scope_entry(std::string(entries.field), std::string(text)));
    weft::insert_global_scope(table, std::string(entries.facility), std::move(scope));
  }
}

}  // namespace tessivar::access
