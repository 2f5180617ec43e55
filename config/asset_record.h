// The program's own web content: the start page, stored Brotli-compressed, and the policy hashes
// of its inline scripts. The tables are generated at build time and live in read-only data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "weft/assets.h"

namespace tessivar {

// A constant map keyed by asset path. The generator writes the entries sorted byte by byte, so a
// lookup is a binary search that matches only the exact path.
template <class Value>
class StaticPathMap {
 public:
  struct Entry {
    std::string_view path;
    Value value;
  };

  constexpr explicit StaticPathMap(std::span<const Entry> entries) : entries_(entries) {}

  const Value* find(std::string_view path) const {
    const auto found = std::lower_bound(
        entries_.begin(), entries_.end(), path,
        [](const Entry& entry, std::string_view key) { return entry.path < key; });
    if (found == entries_.end() || found->path != path) return nullptr;
    return &found->value;
  }

  std::span<const Entry> entries() const { return entries_; }

 private:
  std::span<const Entry> entries_;
};

// Asset path to the stored (Brotli) bytes of that asset.
using AssetTable = StaticPathMap<std::span<const std::uint8_t>>;
// Asset path to the policy hashes of that page's inline scripts.
using ScriptHashTable = StaticPathMap<std::span<const weft::CspHash>>;

struct AssetRecord {
  AssetTable assets;
  std::span<const weft::CspHash> page_independent_hashes;  // added to every page's policy
  ScriptHashTable script_hashes;
};

// The record built into the program (generated from the page directory).
extern const AssetRecord embedded_asset_record;

// The shell's view of an asset record: it serves decompressed pages and their hashes.
class EmbeddedAssets final : public weft::AssetAccess {
 public:
  explicit EmbeddedAssets(const AssetRecord& record) : record_(record) {}

  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override;
  void for_each(const std::function<void(std::string_view path,
                                         std::span<const std::uint8_t> stored)>& visit)
      const override;
  std::vector<weft::CspHash> page_hashes(std::string_view path) const override;

 private:
  const AssetRecord& record_;
};

// The built-in record behind the shell's asset interface.
std::unique_ptr<weft::AssetAccess> make_asset_access();

}  // namespace tessivar
