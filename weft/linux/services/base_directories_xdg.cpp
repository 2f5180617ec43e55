// The base directories by the XDG rules: the XDG_*_HOME variables, user-dirs.dirs for the user's
// folders, XDG_RUNTIME_DIR, and the application's identifier below the APP ones.
#include <cstdlib>

#include "known_folders.h"
#include "linux_services.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

// Each base folder passes its XDG variable's name and a fallback below the home folder to
// xdg_base_folder; the four helpers differ only in those two arguments.
fs::path data_home(const fs::path& home) { return xdg_base_folder("XDG_DATA_HOME", home, ".local/share"); }
fs::path config_home(const fs::path& home) { return xdg_base_folder("XDG_CONFIG_HOME", home, ".config"); }
fs::path cache_home(const fs::path& home) { return xdg_base_folder("XDG_CACHE_HOME", home, ".cache"); }
fs::path state_home(const fs::path& home) { return xdg_base_folder("XDG_STATE_HOME", home, ".local/state"); }

// Only a value that starts with '/' counts: an unset or relative variable gives nullopt. The value
// kept is lexically normalised, so "/tmp//x/../y" becomes "/tmp/y".
std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value != '/') return std::nullopt;
  return fs::path(value).lexically_normal();
}

}  // namespace

// The first switch answers temp, runtime and resource without the home folder, so they still
// resolve where home_folder() fails. Every other kind needs a home folder and gives nullopt
// without one.
std::optional<fs::path> resolve_base_directory(BaseDirectory directory, std::string_view app_identifier) {
  using enum BaseDirectory;
  // Folders that need no home folder.
  switch (directory) {
    case temp:
      // A missing or relative TMPDIR falls back to /tmp, whereas runtime has no fallback and
      // yields nullopt.
      return absolute_variable("TMPDIR").value_or(fs::path("/tmp"));
    case runtime:
      return absolute_variable("XDG_RUNTIME_DIR");
    case resource: {
      // resource is the folder that holds the running program; if that program's path cannot be
      // found, the result is nullopt rather than an error.
      Result<fs::path> program = running_program_path();
      if (!program) return std::nullopt;
      return program->parent_path();
    }
    default:
      break;
  }
  const std::optional<fs::path> user_home = home_folder();
  if (!user_home) return std::nullopt;
  const fs::path& home_path = *user_home;
  // The application's identifier goes below a base folder, e.g. identifier "demo" gives
  // config_home/demo for app_config and state_home/demo/logs for app_log.
  const fs::path app(app_identifier);
  switch (directory) {
    case home:
      return home_path;
    case config:
      return config_home(home_path);
    case data:
    // data and local_data share one folder, as do app_data and app_local_data.
    case local_data:
      return data_home(home_path);
    case cache:
      return cache_home(home_path);
    case log:
      return state_home(home_path);
    case font:
      return data_home(home_path) / "fonts";
    case executable:
      return xdg_base_folder("XDG_BIN_HOME", home_path, ".local/bin");
    case app_config:
      return config_home(home_path) / app;
    case app_data:
    case app_local_data:
      return data_home(home_path) / app;
    case app_cache:
      return cache_home(home_path) / app;
    case app_log:
      return state_home(home_path) / app / "logs";
    // The user's folders take a key and a default name and go through resolve_user_directory; the
    // home path found above is not passed to it.
    case audio:
      return resolve_user_directory("MUSIC", "Music");
    case desktop:
      return resolve_user_directory("DESKTOP", "Desktop");
    case document:
      return resolve_user_directory("DOCUMENTS", "Documents");
    case download:
      return resolve_user_directory("DOWNLOAD", "Downloads");
    case picture:
      return resolve_user_directory("PICTURES", "Pictures");
    case public_share:
      return resolve_user_directory("PUBLICSHARE", "Public");
    case template_folder:
      return resolve_user_directory("TEMPLATES", "Templates");
    case video:
      return resolve_user_directory("VIDEOS", "Videos");
    // These three already returned in the first switch; they are listed so that this switch names
    // every case, and they reach nullopt only through the break.
    case temp:
    case runtime:
    case resource:
      break;
  }
  return std::nullopt;
}

}  // namespace weft::linux_services
