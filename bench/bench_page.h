// What the benchmarks that run a real web view share: their page's files, served at the shell's
// own address, and grants of their commands to that page in the main window.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "weft/access.h"
#include "weft/assets.h"
#include "weft/context.h"

namespace bench {

class PageFiles final : public weft::AssetAccess {
 public:
  // By path: "/index.html" and whatever the page asks for besides.
  using Files = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;
  explicit PageFiles(Files files) : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<weft::CspHash> page_hashes(std::string_view) const override { return {}; }

 private:
  Files files_;
};

inline std::vector<std::uint8_t> bytes_of(const char* text) {
  return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

// The main window's page at the shell's own address may call each of `commands`.
inline void grant_to_main_page(weft::GeneratedContext& context, std::initializer_list<const char*> commands) {
  weft::CommandGrant grant;
  grant.context = weft::LocalContext{};
  grant.windows.push_back(weft::compile_glob_pattern("main").unwrap());
  for (const char* command : commands) {
    (void)weft::insert_command_grants(context.access_table.allowed_commands, command, {grant});
  }
}

}  // namespace bench
