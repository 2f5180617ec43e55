// The application's managed state: at most one value per type, keyed by the type's identity.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace weft::detail {

class StateTable {
 public:
  // A type managed twice is a fatal failure.
  void manage(const std::type_info& type, std::shared_ptr<void> value);
  // The value of the type, or nullptr.
  void* find(const std::type_info& type) const;
  // The value of the type; a type that is not managed is a fatal failure.
  void* get(const std::type_info& type) const;
  void clear() { values_.clear(); }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The type's name as written in the source ("tessivar::BackupState").
std::string readable_type_name(const std::type_info& type);

}  // namespace weft::detail
