// The page-held resources of every web view, by id. Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "weft/resources.h"
#include "weft/result.h"

namespace weft::detail {

class ResourceTable {
 public:
  ResourceId add(std::string_view owner, std::shared_ptr<Resource> resource);
  // The resource when `owner` holds it; otherwise an error naming the id.
  Result<std::shared_ptr<Resource>> find(std::string_view owner, ResourceId id) const;
  // Takes the resource out of the table; the caller decides where it is released.
  Result<std::shared_ptr<Resource>> take(std::string_view owner, ResourceId id);
  std::vector<std::shared_ptr<Resource>> take_all_of(std::string_view owner);
  std::vector<std::shared_ptr<Resource>> take_all();

 private:
  struct Entry {
    std::string owner;
    std::shared_ptr<Resource> resource;
  };
  using Entries = std::map<ResourceId, Entry>;
  Result<Entries::const_iterator> locate(std::string_view owner, ResourceId id) const;

  mutable std::mutex mutex_;
  Entries entries_;
  ResourceId next_id_ = 1;
};

}  // namespace weft::detail
