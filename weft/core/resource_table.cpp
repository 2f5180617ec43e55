/*
 * Keeps page-held resources in a map from id to owner and resource, all under one mutex. Each add
 * takes the next id, counting from 1. Lookups and removals check the owner. The take functions
 * hand the shared pointers back, so the caller chooses where the resources are released.
 */
#include "resource_table.h"

#include <utility>

namespace weft::detail {

ResourceId ResourceTable::add(std::string_view owner, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const ResourceId id = next_id_++;
  entries_.emplace(id, Entry{std::string(owner), std::move(resource)});
  return id;
}

// Another web view's resource is refused as plainly as an unknown one, and says so.
Result<ResourceTable::Entries::const_iterator> ResourceTable::locate(std::string_view owner,
                                                                 ResourceId id) const {
  // locate takes no lock itself; every caller holds mutex_ while using it.
  const auto found = entries_.find(id);
  if (found == entries_.end()) return make_error("resource id " + std::to_string(id) + " not found");
  if (found->second.owner != owner) {
    return make_error("resource id " + std::to_string(id) + " belongs to another web view");
  }
  return found;
}

Result<std::shared_ptr<Resource>> ResourceTable::find(std::string_view owner, ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto found = locate(owner, id);
  if (!found) return found.error();
  return (*found)->second.resource;
}

Result<std::shared_ptr<Resource>> ResourceTable::take(std::string_view owner, ResourceId id) {
  std::lock_guard lock(mutex_);
  auto found = locate(owner, id);
  if (!found) return found.error();
  std::shared_ptr<Resource> resource = (*found)->second.resource;
  // Erasing drops the table's reference, and the copy returned keeps the resource alive.
  entries_.erase(*found);
  return resource;
}

std::vector<std::shared_ptr<Resource>> ResourceTable::take_all_of(std::string_view owner) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Resource>> taken;
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    if (entry->second.owner == owner) {
      // Erasing through the returned iterator keeps the walk valid while entries are removed.
      taken.push_back(std::move(entry->second.resource));
      entry = entries_.erase(entry);
    } else {
      ++entry;
    }
  }
  return taken;
}

// Every entry, whatever its owner, is moved out and the map emptied; the counter is not reset, so
// later ids keep rising.
std::vector<std::shared_ptr<Resource>> ResourceTable::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Resource>> taken;
  for (auto& [id, entry] : entries_) taken.push_back(std::move(entry.resource));
  entries_.clear();
  return taken;
}

}  // namespace weft::detail
