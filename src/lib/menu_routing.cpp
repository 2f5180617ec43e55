#include "menu_routing.h"

#include <array>
#include <string>

#include "deployment_settings.h"
#include "main_window.h"
#include "weft/facilities.h"

namespace tessivar {
namespace {

enum class Action { emit_event, run_script, open_address };

struct Route {
  std::string_view id;
  Action action;
  std::string_view argument;
};

const std::string privacy_address = std::string("https://") + deployment::web_host + "/privacy";
const std::string support_address = std::string("mailto:") + deployment::support_mailbox;

const std::array routes{
    Route{"upload", Action::emit_event, "tessivar://menu/upload"},
    Route{"settings", Action::emit_event, "tessivar://menu/settings"},
    Route{"reload", Action::run_script, "location.reload()"},
    Route{"force_reload", Action::run_script, "location.replace(location.href.split('#')[0])"},
    Route{"open_privacy", Action::open_address, privacy_address},
    Route{"open_support", Action::open_address, support_address},
};

void run_in_main_page(const weft::AppHandle& app, std::string_view script) {
  if (std::optional<MainWindow> main = get_main_window(app)) {
    (void)main->webview.eval(script);
  }
}

}  // namespace

void handle_menu_event(const weft::AppHandle& app, const std::string& id) {
  for (const Route& route : routes) {
    if (route.id != id) continue;
    switch (route.action) {
      case Action::emit_event: emit_app_event(app, route.argument); break;
      case Action::run_script: run_in_main_page(app, route.argument); break;
      case Action::open_address: open_external(app, route.argument); break;
    }
    return;
  }
}

void emit_app_event(const weft::AppHandle& app, std::string_view name) {
  (void)app.emit_to_all(name, nullptr);
}

void open_external(const weft::AppHandle& app, std::string_view address) {
  (void)app.state<weft::facilities::Opener>().open_url(app, std::string(address));
}

}  // namespace tessivar
