#include "native_menu.h"

#include <string>

#include "built_in_config.h"
#include "deployment_settings.h"

namespace tessivar {
namespace {

using Kind = weft::MenuItem::Kind;

weft::MenuItem text_item(std::string id, std::string text, std::optional<std::string> accelerator) {
  weft::MenuItem item;
  item.kind = Kind::text;
  item.id = std::move(id);
  item.text = std::move(text);
  item.accelerator = std::move(accelerator);
  return item;
}

// Predefined items carry the menu support's own texts and shortcuts unless given one.
weft::MenuItem predefined(Kind kind, std::string text = {}) {
  weft::MenuItem item;
  item.kind = kind;
  item.text = std::move(text);
  return item;
}

weft::MenuItem about_item() {
  weft::MenuItem item = predefined(Kind::about, "About Tessivar");
  item.about = about_metadata();
  return item;
}

weft::Submenu submenu(std::string text, std::vector<weft::MenuItem> items) {
  weft::Submenu menu;
  menu.text = std::move(text);
  menu.items = std::move(items);
  return menu;
}

}  // namespace

weft::AboutMetadata about_metadata() {
  weft::AboutMetadata about;
  about.name = product_name;
  about.version = product_version;
  about.copyright = "\u00A9 Kestrelworks. All rights reserved.";
  about.website = std::string("https://") + deployment::web_host;
  about.website_label = deployment::web_host;
  return about;
}

weft::Menu build_native_menu() {
  weft::Menu menu;
  menu.submenus = {
      submenu("File", {text_item("upload", "Upload\u2026", "CmdOrCtrl+U"),
                       text_item("settings", "Settings\u2026", "CmdOrCtrl+,"), predefined(Kind::separator),
                       predefined(Kind::quit, "Quit Tessivar")}),
      submenu("Edit", {predefined(Kind::cut), predefined(Kind::copy), predefined(Kind::paste),
                       predefined(Kind::select_all)}),
      submenu("View", {text_item("reload", "Reload", "CmdOrCtrl+R"),
                       text_item("force_reload", "Force Reload", "CmdOrCtrl+Shift+R")}),
      submenu("Help", {about_item(), text_item("open_privacy", "Privacy Policy", std::nullopt),
                       text_item("open_support", "Contact Support", std::nullopt)}),
  };
  return menu;
}

}  // namespace tessivar
