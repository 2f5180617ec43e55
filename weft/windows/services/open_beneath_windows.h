// Opening a path beneath a folder handle on Windows, so that nothing in the path leads outside
// the folder. Each name is opened relative to the handle of the folder before it (NtCreateFile
// with a root directory, the system's own openat), with reparse points (symbolic links,
// junctions) opened as themselves; a link is followed only when the object it leads to lies
// beneath the folder, judged on the handle that following it gave (GetFinalPathNameByHandleW).
// A name below the anchor that is not the object's own name on disk (an 8.3 short name) is
// refused. Nothing is created or changed before the folder that holds it has been checked.
#pragma once

#include <windows.h>
// After windows.h, which it needs: the NtCreateFile dispositions and options.
#include <winternl.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "weft/file_system.h"
#include "weft/result.h"

namespace weft::windows_services {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle();
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// An open folder and its final path ("C:\Users\u\Downloads", "\\server\share\x").
struct OpenFolder {
  UniqueHandle handle;
  std::wstring final_path;
};

// Where the last name of a scope match is opened: the folder that holds it, reached beneath the
// anchor, and the name itself. `confine` is the anchor's final path, which whatever a followed
// link leads to must lie beneath; it is empty when the scope entry named the object itself.
struct Place {
  OpenFolder parent;
  std::wstring name;
  std::wstring confine;
  std::filesystem::path shown;  // the path in error texts
};

struct OpenRequest {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES;
  ULONG disposition = FILE_OPEN;  // FILE_OPEN, FILE_CREATE or FILE_OPEN_IF (winternl.h)
  ULONG options = 0;              // FILE_DIRECTORY_FILE or FILE_NON_DIRECTORY_FILE
  bool follow_link = true;        // a link as the last name: what it leads to, or the link itself
};

// `missing_folders`: the folders on the way that do not exist are created (each beneath the one
// before it).
Result<Place> locate(const FsScopeMatch& at, bool missing_folders = false);
Result<UniqueHandle> open_in(const Place& place, const OpenRequest& request);

// One name opened relative to a folder handle as NtCreateFile takes it (no name is checked
// here); reparse points are opened as themselves.
Result<UniqueHandle> open_relative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG disposition,
                                   ULONG options);

}  // namespace weft::windows_services
