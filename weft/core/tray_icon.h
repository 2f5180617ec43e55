// A tray icon as the core hands it to a backend: everything it shows, replaced whole on each change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "weft/menu.h"
#include "window_facts.h"

namespace weft::detail {

struct TrayIconState {
  std::string id;
  std::optional<MenuIcon> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  bool visible = true;
  std::optional<std::vector<MenuItem>> menu;
  bool menu_on_left_click = true;
  // Shown as a symbolic (monochrome) icon where the tray supports that.
  bool icon_as_template = false;
};

// A click on the icon itself (its menu's items arrive as menu items).
struct TrayEvent {
  enum class Kind { click, double_click };
  enum class Button { left, middle, right };
  Kind kind = Kind::click;
  Button button = Button::left;
  PhysicalPoint position;
};

}  // namespace weft::detail
