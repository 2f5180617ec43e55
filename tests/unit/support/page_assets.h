// Pages for the shell's own content in a test: a table of texts by path, with the CSP hashes
// that each page's policy carries.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "weft/assets.h"

namespace test_support {

class PageAssets final : public weft::AssetAccess {
 public:
  // A hash source with its text kept here, since the shell's CspHash only views it.
  struct Hash {
    weft::CspHash::Kind kind;
    std::string text;
  };

  std::map<std::string, std::string, std::less<>> pages;
  std::map<std::string, std::vector<Hash>, std::less<>> hashes;

  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
    const auto found = pages.find(path);
    if (found == pages.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<weft::CspHash> page_hashes(std::string_view path) const override {
    std::vector<weft::CspHash> views;
    if (const auto found = hashes.find(path); found != hashes.end()) {
      for (const Hash& hash : found->second) views.push_back({hash.kind, hash.text});
    }
    return views;
  }
};

}  // namespace test_support
