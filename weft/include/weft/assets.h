// How the shell reaches the application's embedded content.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace weft {

// A source expression for the content security policy, e.g. "'sha256-…'".
struct CspHash {
  enum class Kind { script, style };
  Kind kind;
  std::string_view text;
};

class AssetAccess {
 public:
  virtual ~AssetAccess() = default;
  virtual void setup() {}
  // The decompressed bytes of the asset at exactly this path, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view path) const = 0;
  // Every asset's path with its stored (compressed) bytes.
  virtual void for_each(
      const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit)
      const = 0;
  // The page-independent hashes followed by the page's own.
  virtual std::vector<CspHash> page_hashes(std::string_view path) const = 0;
};

// One page-API script: installed into every page when the global page API is on.
struct PageScript {
  std::string_view name;    // "core", or the facility's name
  std::string_view source;
};

}  // namespace weft
