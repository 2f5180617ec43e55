// Reads a page's options object strictly: a key it does not know and a value of the wrong type
// are errors that name the key, so a misspelt option is never silently ignored.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/json.h"
#include "weft/result.h"

namespace weft::facilities {

class OptionReader {
 public:
  // `what` names the options in errors ("notification"); null and a missing object read as {}.
  static Result<OptionReader> read(const Json* options, std::string_view what,
                                   std::initializer_list<std::string_view> known);

  // Missing or null: nothing.
  Result<std::optional<std::string>> text(std::string_view key) const;
  Result<std::optional<bool>> flag(std::string_view key) const;
  Result<std::optional<std::int64_t>> integer(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> texts(std::string_view key) const;
  // Any value; nullptr when missing or null.
  const Json* value(std::string_view key) const;

  Error invalid(std::string_view key, std::string_view expected) const;

 private:
  OptionReader(const Json* options, std::string what) : options_(options), what_(std::move(what)) {}
  const Json* options_;
  std::string what_;
};

}  // namespace weft::facilities
