/*
 * Builds a batch of folder notifications: add appends or merges changes and errors, and take hands
 * them out and resets. latest_ holds each path's latest notification and kind, latest_below_ holds
 * the latest notification at or below each folder, and open_ holds the notification each kind may
 * still join. An error or a take clears all three.
 */
#include "folder_change_batch.h"

#include <algorithm>
#include <utility>

namespace weft::detail {
namespace {

namespace fs = std::filesystem;

bool folds_repeats(ChangeKind kind) { return kind == ChangeKind::creation || kind == ChangeKind::modification; }

}  // namespace

void FolderChangeBatch::add(ChangeKind kind, fs::path path) {
  if (const auto latest = latest_.find(path.native());
      latest != latest_.end() && latest->second.kind == kind && folds_repeats(kind)) {
    return;
  }
  if (!one_path_each_) {
    // A change may join an earlier notification of its kind only when nothing that happened to
    // the same path, to a folder above it or to anything below it comes in between: those
    // changes are ordered, all others are independent.
    if (const auto open = open_.find(kind); open != open_.end()) {
      const auto below = latest_below_.find(path.native());
      // Create /d (notification 0), remove /d (notification 1), then create /d/y: the latest
      // change at or above /d/y is 1, which is past the open creation at 0, so /d/y starts
      // notification 2.
      const std::size_t latest = std::max(latest_at_or_above(path.parent_path()),
                                          below == latest_below_.end() ? 0 : below->second);
      if (latest <= open->second) {
        auto& change = std::get<FolderChange>(notifications_[open->second]);
        mark(path, open->second, kind);
        change.paths.push_back(std::move(path));
        return;
      }
    }
    open_[kind] = notifications_.size();
  }
  mark(path, notifications_.size(), kind);
  notifications_.emplace_back(FolderChange{kind, {std::move(path)}});
}

void FolderChangeBatch::add(WatcherError error) {
  notifications_.emplace_back(std::move(error));
  forget_changes();
}

std::vector<FolderNotification> FolderChangeBatch::take() {
  forget_changes();
  return std::exchange(notifications_, {});
}

void FolderChangeBatch::forget_changes() {
  open_.clear();
  latest_.clear();
  latest_below_.clear();
}

std::size_t FolderChangeBatch::latest_at_or_above(const fs::path& path) const {
  std::size_t latest = 0;
  for (fs::path folder = path;; folder = folder.parent_path()) {
    if (const auto found = latest_.find(folder.native()); found != latest_.end()) {
      latest = std::max(latest, found->second.notification);
    }
    if (!folder.has_relative_path()) return latest;
  }
}

void FolderChangeBatch::mark(const fs::path& path, std::size_t notification, ChangeKind kind) {
  latest_[path.native()] = {notification, kind};
  for (fs::path folder = path;; folder = folder.parent_path()) {
    std::size_t& below = latest_below_[folder.native()];
    below = std::max(below, notification);
    if (!folder.has_relative_path()) return;
  }
}

}  // namespace weft::detail
