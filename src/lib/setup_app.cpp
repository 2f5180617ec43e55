#include "setup_app.h"

#include "deep_link.h"
#include "menu_routing.h"
#include "native_menu.h"
#include "update_task.h"
#include "weft/facilities.h"

namespace tessivar {

weft::Status setup_app(const weft::AppHandle& app) {
  const weft::Menu menu = build_native_menu();
  if (weft::Status installed = app.set_app_menu(menu); !installed) return installed;
  app.on_menu_event(handle_menu_event);
  // The deep-link facility is always registered; without it the process ends here.
  (void)weft::facilities::deep_link_state(app);
  // The listener id is not kept: the listener stays for the rest of the process.
  (void)app.listen("deep-link://new-url", [app](const weft::Event& event) { handle_deep_link(app, event); });
  // Started last and not awaited: nobody learns how the update check ends.
  app.spawn([app] { run_update_check(app); });
  return {};
}

}  // namespace tessivar
