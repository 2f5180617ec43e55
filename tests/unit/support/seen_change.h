// One change as a watcher test saw it: its kind and path, comparable and printable.
#pragma once

#include <filesystem>
#include <ostream>

#include "weft/folder_watcher.h"

namespace test_support {

struct SeenChange {
  weft::ChangeKind kind;
  std::filesystem::path path;
  bool operator==(const SeenChange&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SeenChange& seen) {
  return out << static_cast<int>(seen.kind) << " " << seen.path;
}

}  // namespace test_support
