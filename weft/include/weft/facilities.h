// The facilities a page may use. The shell's own ("path", "event", "window", "webview", "app",
// "resources", "image", "menu") are installed by every build, first; the plug-in facilities are
// registered by the application with Builder::add_plugin.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.h"
#include "weft/updater.h"

namespace weft::facilities {

// The shell's own facilities in the order they are installed and initialised.
std::vector<Facility> core_facilities();

// "plugin:shell|open": web, mail and telephone addresses to the system's handler. Its page
// script sends "_blank" links of those kinds there.
Facility shell();
// "plugin:opener|open_url", "open_path" and "reveal_item_in_dir" for the addresses and paths the
// opener's global scope admits (the built-in scope admits no path). Its page script sends
// new-context clicks on web, mail and telephone links to "open_url".
Facility opener();

// The opener facility's own use from native code, managed while the application is built: it
// opens with the system's default handler, naming no particular program. The page's scope is
// for pages; native callers decide for themselves.
class Opener {
 public:
  Status open_url(const AppHandle& app, std::string_view address) const;
};
Facility fs();
// "plugin:os|arch", "exe_extension", "family", "locale", "os_type", "platform", "version"; the
// constant values are read once, here, and also handed to every page.
Facility os(const PlatformServices& services);
// "plugin:process|exit" and "restart".
Facility process();
// Checks its settings section's shape while the application is built and keeps the section as
// the managed UpdaterSettings, with the managed UpdateCoordinator that every update goes
// through. "plugin:updater|check", "download", "install", "download_and_install" for the page.
// `adjust` is for tests: it changes every updater built (trust anchors, the file installed to).
Facility updater(std::function<void(Updater&)> adjust = {});

struct UpdaterSettings {
  Json section;
  std::function<void(Updater&)> adjust;
};

// The application's updater: its settings section, the running version (or the one installed in
// this run, when newer), the system's target and the recorded command line. An error when the
// section names no endpoint or key.
Result<Updater> build_app_updater(const AppHandle& app);
// "plugin:dialog|message"; its page script turns the page's alert and confirm into it.
// "plugin:dialog|open" and "save" show the system's file chooser; what the user picks is added to
// the fs scope for the rest of the run (an opened file or folder for reading, a saved file for
// writing).
Facility dialog();
// Its page script tells the notification namespace the platform.
Facility notification(const PlatformServices& services);

// The deep-link facility reads its launch link from the command line the application recorded
// (AppHandle::args), or from `command_line` when one is given (the program path first).
// "plugin:deep-link|get_current" answers the current link.
Facility deep_link(std::optional<std::vector<std::string>> command_line = std::nullopt);

// What the deep-link facility took up while the application was built.
struct DeepLinkState {
  // The launch link as a list of one URL text; nothing when the program was started without one.
  std::optional<std::vector<std::string>> current;
};

// The deep-link facility's state in a built application; an application without the facility is
// a fatal internal failure, like a lookup of state that is not managed.
const DeepLinkState& deep_link_state(const AppHandle& app);

}  // namespace weft::facilities
