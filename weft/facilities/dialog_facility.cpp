// The dialog facility: message dialogs, which also stand in for the page's alert and confirm,
// and the system's file chooser. What the user picks in a file dialog is added to the fs scope
// for the rest of the run: an opened file or folder for reading, a saved file for writing.
#include <memory>

#include "app_core.h"
#include "option_reader.h"
#include "weft/dialog.h"
#include "weft/facilities.h"
#include "weft/fs_scope.h"
#include "weft/text.h"
#include "weft_facility_js.h"

namespace weft::facilities {
namespace {

Result<MessageDialog::Kind> dialog_kind(const Invocation& call) {
  Result<std::optional<std::string>> kind = call.optional_text_argument("kind");
  if (!kind) return kind.error();
  if (!*kind || **kind == "info") return MessageDialog::Kind::info;
  if (**kind == "warning") return MessageDialog::Kind::warning;
  if (**kind == "error") return MessageDialog::Kind::error;
  return call.invalid_argument("kind", "expected \"info\", \"warning\" or \"error\"");
}

// Arguments: message, and optionally title (the application's name by default), kind,
// okButtonLabel and cancelButtonLabel. A cancel label alone still gets an accepting button.
Result<MessageDialog> message_dialog(const Invocation& call) {
  MessageDialog dialog;
  Result<std::string> message = call.text_argument("message");
  if (!message) return message.error();
  dialog.message = std::move(*message);
  Result<std::optional<std::string>> title = call.optional_text_argument("title");
  if (!title) return title.error();
  dialog.title = title->value_or(call.app().context().package_info.name);
  Result<MessageDialog::Kind> kind = dialog_kind(call);
  if (!kind) return kind.error();
  dialog.kind = *kind;
  Result<std::optional<std::string>> ok = call.optional_text_argument("okButtonLabel");
  if (!ok) return ok.error();
  Result<std::optional<std::string>> cancel = call.optional_text_argument("cancelButtonLabel");
  if (!cancel) return cancel.error();
  dialog.ok_label = std::move(*ok);
  dialog.cancel_label = std::move(*cancel);
  if (dialog.cancel_label && !dialog.ok_label) dialog.ok_label = "OK";
  return dialog;
}

// Answers true when the accepting button was chosen. The dialog holds no thread: its answer
// answers the call, whenever the user gives it.
void message(Invocation& call) {
  Result<MessageDialog> dialog = message_dialog(call);
  if (!dialog) return call.reject(dialog.error().message);
  auto pending = std::make_shared<Invocation>(std::move(call));
  pending->app().show_message_dialog(*dialog, [pending](bool accepted) { pending->resolve(accepted); });
}

// [{"name", "extensions": [...]}]; an extension is written without its dot.
Result<std::vector<FileFilter>> file_filters(const OptionReader& options) {
  const Json* given = options.value("filters");
  std::vector<FileFilter> filters;
  if (given == nullptr) return filters;
  if (!given->is_array()) return options.invalid("filters", "is not a list of filters");
  for (const Json& value : *given) {
    Result<OptionReader> filter = OptionReader::read(&value, "dialog filter", {"name", "extensions"});
    if (!filter) return filter.error();
    Result<std::optional<std::string>> name = filter->text("name");
    if (!name) return name.error();
    Result<std::optional<std::vector<std::string>>> extensions = filter->texts("extensions");
    if (!extensions) return extensions.error();
    const std::string shown = name->value_or("");
    if (!*extensions || (*extensions)->empty()) {
      return make_error("dialog filter options: filter `" + shown + "` has no extensions");
    }
    for (std::string& extension : **extensions) {
      if (extension.starts_with('.')) extension.erase(0, 1);
      if (extension.empty() || extension.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return make_error("dialog filter options: filter `" + shown + "` has an empty or invalid extension");
      }
    }
    filters.push_back(FileFilter{shown, std::move(**extensions)});
  }
  return filters;
}

// Options common to both kinds: title, filters, defaultPath (an absolute path, or a bare file
// name to save as).
Result<FileDialog> file_dialog(const Invocation& call, const OptionReader& options) {
  FileDialog dialog;
  Result<std::optional<std::string>> title = options.text("title");
  if (!title) return title.error();
  dialog.title = title->value_or("");
  Result<std::vector<FileFilter>> filters = file_filters(options);
  if (!filters) return filters.error();
  dialog.filters = std::move(*filters);
  Result<std::optional<std::string>> default_path = options.text("defaultPath");
  if (!default_path) return default_path.error();
  if (*default_path) {
    const std::filesystem::path path = path_from_utf8(**default_path);
    if (!path.is_absolute() && (path.has_parent_path() || path.empty())) {
      return options.invalid("defaultPath", "is not an absolute path or a file name");
    }
    dialog.default_path = path;
  }
  dialog.parent_window = call.webview().window().label();
  return dialog;
}

const Json* options_argument(const Invocation& call) {
  const auto found = call.args().find("options");
  return found == call.args().end() ? nullptr : &*found;
}

// Shown by the display backend, modeless: the call is answered with the user's choice.
void show_file_dialog(Invocation& call, const FileDialog& dialog,
                      std::function<Json(const AppHandle&, std::vector<std::filesystem::path>)> answer) {
  auto pending = std::make_shared<Invocation>(std::move(call));
  detail::core_of(pending->app())
      .backend()
      .show_file_dialog(dialog, [pending, answer = std::move(answer)](std::vector<std::filesystem::path> chosen) {
        pending->resolve(answer(pending->app(), std::move(chosen)));
      });
}

Json path_text(const AppHandle& app, const std::filesystem::path& path) { return app.services().path_to_text(path); }

// {"options": {"title", "filters", "defaultPath", "multiple", "directory", "recursive"}}: the
// path, a list of paths when `multiple`, or null when cancelled.
void open_dialog(Invocation& call) {
  Result<OptionReader> options = OptionReader::read(
      options_argument(call), "dialog", {"title", "filters", "defaultPath", "multiple", "directory", "recursive"});
  if (!options) return call.reject(options.error().message);
  Result<FileDialog> dialog = file_dialog(call, *options);
  if (!dialog) return call.reject(dialog.error().message);
  Result<std::optional<bool>> multiple = options->flag("multiple");
  if (!multiple) return call.reject(multiple.error().message);
  Result<std::optional<bool>> directory = options->flag("directory");
  if (!directory) return call.reject(directory.error().message);
  Result<std::optional<bool>> recursive = options->flag("recursive");
  if (!recursive) return call.reject(recursive.error().message);
  dialog->multiple = multiple->value_or(false);
  const bool folders = directory->value_or(false);
  dialog->kind = folders ? FileDialog::Kind::open_folders : FileDialog::Kind::open_files;
  const bool many = dialog->multiple;
  const bool deep = recursive->value_or(false);
  show_file_dialog(call, *dialog, [many, folders, deep](const AppHandle& app, std::vector<std::filesystem::path> chosen) {
    if (chosen.empty()) return Json();
    FsScope* scope = fs_scope(app);
    Json paths = Json::array();
    for (const auto& path : chosen) {
      if (scope != nullptr && folders) scope->allow_folder(path, deep, FsAccess::read);
      if (scope != nullptr && !folders) scope->allow_file(path, FsAccess::read);
      paths.push_back(path_text(app, path));
    }
    return many ? paths : paths.at(0);
  });
}

// {"options": {"title", "filters", "defaultPath"}}: the path to save to, or null when cancelled.
void save(Invocation& call) {
  Result<OptionReader> options = OptionReader::read(options_argument(call), "dialog", {"title", "filters", "defaultPath"});
  if (!options) return call.reject(options.error().message);
  Result<FileDialog> dialog = file_dialog(call, *options);
  if (!dialog) return call.reject(dialog.error().message);
  dialog->kind = FileDialog::Kind::save;
  show_file_dialog(call, *dialog, [](const AppHandle& app, std::vector<std::filesystem::path> chosen) {
    if (chosen.empty()) return Json();
    if (FsScope* scope = fs_scope(app)) scope->allow_file(chosen.front(), FsAccess::write);
    return path_text(app, chosen.front());
  });
}

}  // namespace

Facility dialog() {
  Facility facility{"dialog", std::string(facility_js::dialog_window), {}, {}};
  facility.commands = {{"message", message}, {"open", open_dialog}, {"save", save}};
  return facility;
}

}  // namespace weft::facilities
