/*
 * Opens a scope match's path beneath its anchor folder one name at a time. locate opens the anchor
 * by its path, then opens each folder below it relative to the handle of the folder before it,
 * keeping each folder's final path, and returns a Place for the last name. open_in then opens that
 * name with the caller's request. Each step goes through open_step, which opens a name as itself,
 * follows a link only to a target whose final path lies beneath the anchor's, and refuses a name
 * whose final path differs from its parent's final path joined with it.
 */
#include "open_beneath_windows.h"

#include "windows_path.h"
#include "windows_services.h"

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

constexpr ULONG share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK folder_access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

std::wstring without_prefix(std::wstring path) {
  // Example: "\\?\UNC\srv\share\x" loses its first seven characters and gets one backslash back,
  // giving "\\srv\share\x"; "\\?\C:\x" becomes "C:\x".
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

std::wstring joined(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  // A drive root's final path already ends in a separator: "C:\" and "a" give "C:\a", while "C:\x"
  // and "a" give "C:\x\a".
  if (!path.ends_with(L'\\')) path += L'\\';
  path += name;
  return path;
}

// The folder itself or something below it.
bool is_beneath(std::wstring_view path, std::wstring_view folder) {
  if (path.size() < folder.size() || !equal_ignoring_case(path.substr(0, folder.size()), folder)) return false;
  // The character after the prefix must be a separator, so with folder "C:\a", "C:\a\b" is beneath
  // it and "C:\ab" is not. A folder that ends in a separator, such as "C:\", takes any path that
  // starts with it.
  return path.size() == folder.size() || folder.ends_with(L'\\') || path[folder.size()] == L'\\';
}

Result<UniqueHandle> nt_open(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG disposition,
                             ULONG options, bool as_itself) {
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  UNICODE_STRING text{bytes, bytes, const_cast<PWSTR>(name.data())};
  OBJECT_ATTRIBUTES attributes;
  // The folder handle is the root directory here, so `name` is resolved relative to that handle
  // rather than as a full path.
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE in the access, which is why the call below
  // always adds it. FILE_OPEN_REPARSE_POINT makes a link open as itself.
  const ULONG how = options | FILE_SYNCHRONOUS_IO_NONALERT | (as_itself ? FILE_OPEN_REPARSE_POINT : 0);
  const NTSTATUS result = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, share_all, disposition, how, nullptr, 0);
  // describe_os_error takes a Win32 code, so the NT status is converted first.
  if (!NT_SUCCESS(result)) return describe_os_error(RtlNtStatusToDosError(result));
  return UniqueHandle(handle);
}

// The final path of an open object, without the "\\?\" or "\\?\UNC\" prefix.
Result<std::wstring> final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return last_os_error();
    // When the buffer is too small, the call returns the size needed including the terminating
    // null. On success it returns the length without that null, which is less than the buffer's
    // size. Example: a 300-character path first returns 301, the buffer grows to 302, and the
    // second call returns 300.
    if (length < path.size()) {
      path.resize(length);
      return without_prefix(std::move(path));
    }
    path.resize(length + 1);
  }
}

bool is_reparse_point(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  // A failed query counts as no reparse point.
  return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Error leads_outside(const fs::path& shown) {
  return make_error("forbidden path: " + narrow_lossy(shown.native()) + ": it leads outside the allowed folder");
}

// The error for a name that the scope's rules refuse, or nothing.
std::optional<Error> refused_name(const fs::path& shown, std::wstring_view name) {
  const std::optional<std::string> text = narrow(name);
  if (!text) return make_error("forbidden path: " + narrow_lossy(shown.native()) + ": a name that is not valid Unicode");
  if (const std::optional<std::string_view> why = detail::windows_name_refusal(*text)) {
    return make_error("forbidden path: " + narrow_lossy(shown.native()) + ": " + std::string(*why));
  }
  return std::nullopt;
}

// A folder as the scope entry names it, links on the way followed: the table's or the user's
// own path.
Result<OpenFolder> open_named_folder(const fs::path& path) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT, links anywhere along the path are followed.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
  const HANDLE handle = CreateFileW(path.c_str(), folder_access, share_all, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_os_error();
  // The handle is owned before the checks below, so each early return closes it.
  OpenFolder folder{UniqueHandle(handle), {}};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return last_os_error();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return describe_os_error(ERROR_DIRECTORY);
  Result<std::wstring> final = final_path(handle);
  if (!final) return final.error();
  folder.final_path = std::move(*final);
  return folder;
}

Result<UniqueHandle> open_step(const OpenFolder& parent, std::wstring_view name, const std::wstring& confine,
                               const fs::path& shown, const OpenRequest& request) {
  Result<UniqueHandle> opened =
      nt_open(parent.handle.get(), name, request.access, request.disposition, request.options, true);
  if (!opened) return opened.error();
  // The first open sees only the link itself. A second open through it is needed to reach the
  // target, and the link's handle is closed when `opened` goes out of scope.
  if (is_reparse_point(opened->get())) {
    if (!request.follow_link) return opened;
    // Through the link, never creating: whatever it leads to is judged where it was found.
    Result<UniqueHandle> target =
        nt_open(parent.handle.get(), name, request.access, FILE_OPEN, request.options, false);
    if (!target) return target.error();
    // With an empty `confine` there is no anchor to stay beneath, so the target is taken as it is.
    if (confine.empty()) return target;
    Result<std::wstring> final = final_path(target->get());
    if (!final) return final.error();
    if (!is_beneath(*final, confine)) return leads_outside(shown);
    return target;
  }
  // The scope entry's own path is opened as the entry names it.
  if (confine.empty()) return opened;
  Result<std::wstring> final = final_path(opened->get());
  if (!final) return final.error();
  // A short name opens its entry under another name, which the scope's entries never saw.
  if (!equal_ignoring_case(*final, joined(parent.final_path, name))) {
    return make_error("forbidden path: " + narrow_lossy(shown.native()) +
                      ": it names an entry by another name (a short 8.3 name)");
  }
  return opened;
}

}  // namespace

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    // The old handle is closed only for a different object, so self-assignment leaves the handle
    // open.
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

UniqueHandle::~UniqueHandle() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

Result<Place> locate(const FsScopeMatch& at, bool missing_folders) {
  const fs::path shown = at.rest.empty() ? at.anchor : at.anchor / at.rest;
  if (at.rest.empty()) {
    const std::wstring name = at.anchor.filename().native();
    // A root such as "C:\" has no file name, so there is nothing to open within a parent.
    if (name.empty()) return describe_os_error(ERROR_INVALID_NAME);
    if (std::optional<Error> refused = refused_name(shown, name)) return *refused;
    Result<OpenFolder> parent = open_named_folder(at.anchor.parent_path());
    if (!parent) return parent.error();
    // With an empty confine, open_step neither judges a followed link nor checks how the name is
    // spelled.
    return Place{std::move(*parent), name, {}, shown};
  }
  std::vector<std::wstring> names;
  for (const fs::path& part : at.rest) {
    // A part that carries a drive or a root would not name an entry within the folder before it.
    if (part.has_root_name() || part.has_root_directory()) return leads_outside(shown);
    if (std::optional<Error> refused = refused_name(shown, part.native())) return *refused;
    names.push_back(part.native());
  }
  Result<OpenFolder> anchor = open_named_folder(at.anchor);
  if (!anchor) return anchor.error();
  const std::wstring confine = anchor->final_path;
  OpenFolder current = std::move(*anchor);
  // Folders on the way are opened only as folders and with links followed, while `confine` holds
  // every target beneath the anchor.
  const OpenRequest step{folder_access, static_cast<ULONG>(missing_folders ? FILE_OPEN_IF : FILE_OPEN),
                         FILE_DIRECTORY_FILE, true};
  // Every name but the last is opened as a folder. For rest "a\b\c.txt" the loop opens a and then
  // b, and the Place holds b with the name "c.txt". Each final path is kept because the next step
  // checks its name against it, and assigning `current` closes the previous folder's handle.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    Result<UniqueHandle> next = open_step(current, names[i], confine, shown, step);
    if (!next) return next.error();
    Result<std::wstring> final = final_path(next->get());
    if (!final) return final.error();
    current = OpenFolder{std::move(*next), std::move(*final)};
  }
  return Place{std::move(current), names.back(), confine, shown};
}

Result<UniqueHandle> open_in(const Place& place, const OpenRequest& request) {
  return open_step(place.parent, place.name, place.confine, place.shown, request);
}

Result<UniqueHandle> open_relative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG disposition,
                                   ULONG options) {
  // Nothing is checked here: the caller's name goes straight to NtCreateFile relative to `folder`.
  return nt_open(folder, name, access, disposition, options, true);
}

}  // namespace weft::windows_services
