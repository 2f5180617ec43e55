// Native message and file dialogs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace weft {

struct MessageDialog {
  enum class Kind { info, warning, error };
  std::string title;
  std::string message;
  Kind kind = Kind::info;
  // The first button accepts; without custom texts the dialog shows a single OK.
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

// A file filter: its name ("Images") and the extensions it admits, without the dot ("png").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The system's file chooser: files to open, folders to open, or a file to save.
struct FileDialog {
  enum class Kind { open_files, open_folders, save };
  Kind kind = Kind::open_files;
  bool multiple = false;  // open only
  std::string title;
  std::vector<FileFilter> filters;
  // A folder to start in, or (a file name at its end) the file to preselect or to save as.
  std::optional<std::filesystem::path> default_path;
  // The window it belongs to, by label; none: it stands alone.
  std::optional<std::string> parent_window;
};

}  // namespace weft
