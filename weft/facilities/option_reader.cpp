/*
 * Wraps a page's options for typed reading: read checks once that the value is an object and that
 * every key is known, then text, flag, integer and texts each fetch one key through value,
 * treating missing and null alike as absent, and build their errors through invalid so all
 * messages share the `what` prefix.
 */
#include "option_reader.h"

#include <algorithm>

namespace weft::facilities {

Result<OptionReader> OptionReader::read(const Json* options, std::string_view what,
                                        std::initializer_list<std::string_view> known) {
  // A null pointer and a JSON null both leave options_ null, so every accessor answers nothing and
  // the unknown-key check is skipped.
  OptionReader reader(options != nullptr && !options->is_null() ? options : nullptr, std::string(what));
  if (reader.options_ == nullptr) return reader;
  if (!options->is_object()) return make_error(std::string(what) + " options: expected an object");
  for (const auto& [key, value] : options->items()) {
    // Each key is looked up linearly in `known`; the first unknown key fails the whole read.
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      return make_error(std::string(what) + " options: unknown option `" + key + "`");
    }
  }
  return reader;
}

const Json* OptionReader::value(std::string_view key) const {
  if (options_ == nullptr) return nullptr;
  const auto found = options_->find(key);
  if (found == options_->end() || found->is_null()) return nullptr;
  return &*found;
}

Error OptionReader::invalid(std::string_view key, std::string_view expected) const {
  // With what "notification", invalid("id", "is not a text") gives "notification options: `id` is
  // not a text".
  return make_error(what_ + " options: `" + std::string(key) + "` " + std::string(expected));
}

Result<std::optional<std::string>> OptionReader::text(std::string_view key) const {
  const Json* found = value(key);
  if (found == nullptr) return std::optional<std::string>();
  if (!found->is_string()) return invalid(key, "is not a text");
  return std::optional<std::string>(found->get<std::string>());
}

Result<std::optional<bool>> OptionReader::flag(std::string_view key) const {
  const Json* found = value(key);
  if (found == nullptr) return std::optional<bool>();
  if (!found->is_boolean()) return invalid(key, "is not true or false");
  return std::optional<bool>(found->get<bool>());
}

Result<std::optional<std::int64_t>> OptionReader::integer(std::string_view key) const {
  const Json* found = value(key);
  if (found == nullptr) return std::optional<std::int64_t>();
  // Only integer-typed numbers pass, so a fractional value is refused rather than truncated.
  if (!found->is_number_integer()) return invalid(key, "is not a whole number");
  return std::optional<std::int64_t>(found->get<std::int64_t>());
}

Result<std::optional<std::vector<std::string>>> OptionReader::texts(std::string_view key) const {
  const Json* found = value(key);
  if (found == nullptr) return std::optional<std::vector<std::string>>();
  if (!found->is_array()) return invalid(key, "is not a list of texts");
  std::vector<std::string> items;
  for (const Json& item : *found) {
    // A single non-text item fails the whole list, and the error names the list's key.
    if (!item.is_string()) return invalid(key, "is not a list of texts");
    items.push_back(item.get<std::string>());
  }
  return std::optional<std::vector<std::string>>(std::move(items));
}

}  // namespace weft::facilities
