// Native menus as data: the shell builds the platform's menus from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace weft {

struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<std::string> icon;
};

// An item's picture: RGBA rows from the top, owned by the item.
struct MenuIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct MenuItem {
  // `check` items toggle when chosen; a `submenu` opens its own items.
  enum class Kind { text, separator, quit, cut, copy, paste, select_all, about, check, submenu };
  Kind kind = Kind::text;
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
  std::optional<AboutMetadata> about;
  bool checked = false;
  std::optional<MenuIcon> icon;
  std::vector<MenuItem> items;  // a submenu's
};

struct Submenu {
  std::string id;
  std::string text;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

// What the About box shows: titled "About " and the name; one line per present field (name,
// version, website), then an empty line and the notice.
std::string about_dialog_title(const AboutMetadata& about);
std::string about_dialog_text(const AboutMetadata& about);

}  // namespace weft
