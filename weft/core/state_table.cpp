/*
 * Keeps at most one type-erased shared value per C++ type in a map keyed by type_index. A second
 * registration of a type and a get for a type never registered are fatal failures, and both
 * messages name the type through readable_type_name. get is find plus that failure.
 */
#include "state_table.h"

#include <cxxabi.h>

#include <cstdlib>

#include "weft/result.h"

namespace weft::detail {

std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the copy is taken before free. Any nonzero
  // status or null result falls back to the raw implementation name.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status != 0 || demangled == nullptr) return type.name();
  std::string name(demangled);
  std::free(demangled);
  return name;
}

void StateTable::manage(const std::type_info& type, std::shared_ptr<void> value) {
  if (!values_.try_emplace(std::type_index(type), std::move(value)).second) {
    fatal("state for type '" + readable_type_name(type) + "' is already being managed");
  }
}

void* StateTable::find(const std::type_info& type) const {
  const auto found = values_.find(std::type_index(type));
  return found == values_.end() ? nullptr : found->second.get();
}

void* StateTable::get(const std::type_info& type) const {
  void* value = find(type);
  if (value == nullptr) {
    fatal("state not managed for the type '" + readable_type_name(type) +
          "': manage it on the builder before the application is built");
  }
  return value;
}

}  // namespace weft::detail
