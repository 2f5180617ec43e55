// File dialogs through GtkFileChooserNative: where a desktop portal runs, the portal's chooser
// serves them; elsewhere GTK's own. Modeless like the message dialogs: the response answers.
#include <gtk/gtk.h>

#include <memory>

#include "gtk_backend.h"
#include "weft/dialog.h"

namespace weft::linux_gtk {
namespace {

namespace fs = std::filesystem;

// Heap record passed to the response handler, which takes ownership and frees it when the dialog
// answers.
struct PendingChooser {
  GtkFileChooserNative* native;
  std::function<void(std::vector<fs::path>)> answered;
};

// Maps the dialog kind to GTK's chooser action; a value outside the three falls back to opening
// files.
GtkFileChooserAction chooser_action(FileDialog::Kind kind) {
  switch (kind) {
    case FileDialog::Kind::open_files: return GTK_FILE_CHOOSER_ACTION_OPEN;
    case FileDialog::Kind::open_folders: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialog::Kind::save: return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// "*.png" in either case, as users name their files.
std::string case_blind_glob(const std::string& extension) {
  // Each letter becomes a bracket pair, anything else stays as it is: "png" gives "*.[pP][nN][gG]"
  // and "mp3" gives "*.[mM][pP]3".
  std::string glob = "*.";
  for (const char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c));
    const char upper = static_cast<char>(g_ascii_toupper(c));
    if (lower == upper) {
      glob += c;
    } else {
      glob += '[';
      glob += lower;
      glob += upper;
      glob += ']';
    }
  }
  return glob;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // The extension "*" stays a bare "*", so such a filter admits every file.
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : case_blind_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// A folder to start in, or a file: preselected when opening, the suggested name when saving.
void set_default_path(GtkFileChooser* chooser, const FileDialog& dialog) {
  if (!dialog.default_path) return;
  const fs::path& path = *dialog.default_path;
  // The error_code overloads report file-system failures there instead of throwing; a path that
  // cannot be checked is treated as not a directory, or not existing.
  std::error_code error;
  if (fs::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // A file path opens the chooser in its folder; a bare name leaves the chooser's own starting
  // folder.
  if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  if (dialog.kind == FileDialog::Kind::save) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (fs::exists(path, error)) {
    // When opening, a file is preselected only if it exists.
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  // Owns the PendingChooser from here on, so it is freed on every path out of this handler.
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  std::vector<fs::path> chosen;
  // Only an accepted response reads the selection; any other answers with an empty list.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* item = files; item != nullptr; item = item->next) {
      chosen.emplace_back(static_cast<const char*>(item->data));
      // GTK hands over each filename string, so each is freed once copied into a path.
      g_free(item->data);
    }
    g_slist_free(files);
  }
  g_signal_handlers_disconnect_by_data(native, data);
  gtk_native_dialog_destroy(native);
  // Drops the reference gtk_file_chooser_native_new returned; the dialog is gone before the caller
  // hears the answer.
  g_object_unref(native);
  pending->answered(std::move(chosen));
}

}  // namespace

void GtkBackend::show_file_dialog(const FileDialog& dialog, std::function<void(std::vector<fs::path>)> answered) {
  GtkWindow* parent = nullptr;
  if (dialog.parent_window) {
    // An unknown parent label leaves the dialog without a parent.
    if (GtkWebviewWindow* window = find(*dialog.parent_window)) parent = window->gtk_window();
  }
  const bool saving = dialog.kind == FileDialog::Kind::save;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(dialog.title.c_str(), parent, chooser_action(dialog.kind),
                                                             saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Saving always picks one file, whatever `multiple` says.
  gtk_file_chooser_set_select_multiple(chooser, !saving && dialog.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Modal only when it has a parent window to be modal over.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  add_filters(chooser, dialog.filters);
  set_default_path(chooser, dialog);
  // Freed in on_response; a dialog that never responds keeps it.
  auto* pending = new PendingChooser{native, std::move(answered)};
  g_signal_connect(native, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace weft::linux_gtk
