// The menu and tray facilities on the headless backend: menus built by the page, shown as window
// and context menus, chosen items reaching the page, tray icons with their menus and clicks, and
// the errors for ids of other kinds, loops and unknown ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_core.h"
#include "facility_fixture.h"

namespace {

using weft::Json;
using Kind = weft::MenuItem::Kind;

// Unlike the image fixture, this one takes full command names, since it drives the menu, tray,
// image and event facilities alike.
struct MenuApp {
  shell_test::Running app = facility_test::run_with({});
  weft::testing::HeadlessDisplay& display() { return app.backend.display(); }

  Json call(std::string_view command, const Json& args = Json::object()) {
    weft::Result<Json> answer = app.call(std::string(command), args);
    // A failure is recorded with EXPECT rather than ASSERT, so the test goes on; the caller then
    // gets a null Json instead.
    EXPECT_TRUE(answer.ok()) << command << ": " << answer.error().message;
    return answer ? *answer : Json();
  }
  std::string error_of(std::string_view command, const Json& args) {
    weft::Result<Json> answer = app.call(std::string(command), args);
    // error_of is the reverse of call: if the command wrongly succeeds, it records that and
    // returns an empty message, so the HasSubstr check that follows fails too.
    EXPECT_FALSE(answer.ok()) << command << " answered " << (answer ? answer->dump() : std::string());
    return answer ? std::string() : answer.error().message;
  }
  // [rid, id] of a new entry.
  Json make(std::string_view kind, Json options = Json::object()) {
    // The answer is a two-element array: index 0 is the resource id that later commands take as
    // "rid", and index 1 is the item's own id.
    return call("plugin:menu|new", {{"kind", kind}, {"options", std::move(options)}});
  }
};

TEST(MenuFacilityTest, BuildsMenusAndShowsThemAsTheWindowMenu) {
  MenuApp fixture;
  // The menu is built from the bottom up, because a container takes the rids of entries that
  // already exist.
  const Json open = fixture.make("MenuItem", {{"id", "open"}, {"text", "Open"}, {"accelerator", "Ctrl+O"}});
  const Json wrap = fixture.make("Check", {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}});
  const Json quit = fixture.make("Predefined", {{"item", "Quit"}});
  const Json file = fixture.make("Submenu", {{"text", "File"}, {"items", {open[0], wrap[0]}}});
  // Quit is appended after the submenu is made, so it lands third, after Open and Wrap.
  fixture.call("plugin:menu|append", {{"rid", file[0]}, {"items", {quit[0]}}});
  const Json bar = fixture.make("Menu", {{"items", {file[0]}}});
  EXPECT_EQ(open[1], "open");

  // The backend records every menu it is asked to show, so back() is the one most recently set.
  fixture.call("plugin:menu|set_as_window_menu", {{"rid", bar[0]}});
  ASSERT_FALSE(fixture.app.backend.menus().empty());
  const weft::Menu& shown = fixture.app.backend.menus().back().menu;
  ASSERT_EQ(shown.submenus.size(), 1u);
  EXPECT_EQ(shown.submenus[0].text, "File");
  ASSERT_EQ(shown.submenus[0].items.size(), 3u);
  EXPECT_EQ(shown.submenus[0].items[0].text, "Open");
  EXPECT_EQ(shown.submenus[0].items[0].accelerator, "Ctrl+O");
  // The page's kinds map to the backend's: "Check" becomes Kind::check, and the predefined "Quit"
  // becomes Kind::quit.
  EXPECT_EQ(shown.submenus[0].items[1].kind, Kind::check);
  EXPECT_TRUE(shown.submenus[0].items[1].checked);
  EXPECT_EQ(shown.submenus[0].items[2].kind, Kind::quit);

  // A change shows at once.
  fixture.call("plugin:menu|set_text", {{"rid", open[0]}, {"text", "Open…"}});
  // set_text on an item already shown updates the backend's menu without calling
  // set_as_window_menu again.
  EXPECT_EQ(fixture.app.backend.menus().back().menu.submenus[0].items[0].text, "Open…");
  EXPECT_EQ(fixture.call("plugin:menu|text", {{"rid", open[0]}}), "Open…");
}

TEST(MenuFacilityTest, ChosenItemsReachTheOwningPageAndCheckItemsToggle) {
  MenuApp fixture;
  // The listener is registered before the click; handler 5 is the number under which the page will
  // receive menu events.
  fixture.call("plugin:event|listen", {{"event", "weft://menu-event"}, {"handler", 5}});
  const Json wrap = fixture.make("Check", {{"id", "wrap"}, {"text", "Wrap"}});
  const Json menu = fixture.make("Menu", {{"items", {wrap[0]}}});
  // The headless display records each popup with its position, taken as physical pixels, and the
  // items it was given.
  fixture.call("plugin:menu|popup", {{"rid", menu[0]}, {"at", {{"x", 10}, {"y", 20}}}});
  ASSERT_EQ(fixture.display().popups.size(), 1u);
  const weft::testing::PoppedUpMenu& popup = fixture.display().popups[0];
  EXPECT_EQ(popup.at, (weft::detail::PhysicalPoint{10, 20}));
  ASSERT_EQ(popup.items.size(), 1u);

  // The click uses the id the display gave the popped item; run_until_idle lets the queued
  // delivery reach the page before page_events is read.
  fixture.app.backend.click_menu_item(popup.items[0].id);
  fixture.app.backend.run_until_idle();
  ASSERT_EQ(fixture.app.backend.page_events().size(), 1u);
  // The payload carries the page's own id "wrap", not the display's id.
  EXPECT_EQ(fixture.app.backend.page_events()[0].payload, (Json{{"id", "wrap"}}));
  // The item was made without "checked", so one click takes it from false to true.
  EXPECT_EQ(fixture.call("plugin:menu|is_checked", {{"rid", wrap[0]}}), true);
  // The application's own ids are not the page's.
  fixture.app.backend.click_menu_item("reload");
  fixture.app.backend.run_until_idle();
  EXPECT_EQ(fixture.app.backend.page_events().size(), 1u);
}

TEST(MenuFacilityTest, EditsTheItemsOfAMenu) {
  MenuApp fixture;
  const Json a = fixture.make("MenuItem", {{"id", "a"}, {"text", "A"}});
  const Json b = fixture.make("MenuItem", {{"id", "b"}, {"text", "B"}});
  const Json c = fixture.make("MenuItem", {{"id", "c"}, {"text", "C"}});
  const Json menu = fixture.make("Menu");
  // Traced: append gives [b], prepend gives [a, b], and insert at position 1 gives [a, c, b].
  fixture.call("plugin:menu|append", {{"rid", menu[0]}, {"items", {b[0]}}});
  fixture.call("plugin:menu|prepend", {{"rid", menu[0]}, {"items", {a[0]}}});
  fixture.call("plugin:menu|insert", {{"rid", menu[0]}, {"items", {c[0]}}, {"position", 1}});
  // The lambda asks again on every call, so each check sees the menu as it is at that moment.
  auto ids = [&] {
    std::vector<std::string> list;
    for (const Json& item : fixture.call("plugin:menu|items", {{"rid", menu[0]}})) list.push_back(item.at("id"));
    return list;
  };
  EXPECT_THAT(ids(), testing::ElementsAre("a", "c", "b"));
  EXPECT_EQ(fixture.call("plugin:menu|get", {{"rid", menu[0]}, {"id", "c"}}).at("rid"), c[0]);
  // An id that is not in the menu answers null rather than an error.
  EXPECT_EQ(fixture.call("plugin:menu|get", {{"rid", menu[0]}, {"id", "none"}}), nullptr);
  // Removing by rid gives [a, b]; remove_at 0 then answers the removed item a and leaves [b].
  fixture.call("plugin:menu|remove", {{"rid", menu[0]}, {"item", c[0]}});
  EXPECT_EQ(fixture.call("plugin:menu|remove_at", {{"rid", menu[0]}, {"position", 0}}).at("id"), "a");
  EXPECT_THAT(ids(), testing::ElementsAre("b"));
  fixture.call("plugin:menu|set_enabled", {{"rid", b[0]}, {"enabled", false}});
  EXPECT_EQ(fixture.call("plugin:menu|is_enabled", {{"rid", b[0]}}), false);
}

TEST(MenuFacilityTest, RefusesLoopsOtherKindsAndMacOnlyRoles) {
  MenuApp fixture;
  const Json inner = fixture.make("Submenu", {{"text", "Inner"}});
  const Json outer = fixture.make("Submenu", {{"text", "Outer"}, {"items", {inner[0]}}});
  const Json item = fixture.make("MenuItem", {{"text", "Item"}});
  // The image facility answers a bare rid rather than an array, which is why it is used below
  // without [0].
  const Json image = fixture.call("plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  // Traced: outer into itself; outer into inner, which already sits inside outer, so it would form
  // a loop; a submenu into a plain item; an image rid among menu items; an id never made; a
  // submenu where only a menu may be shown; a predefined role and two commands that Linux lacks;
  // and a kind with no name the facility knows.
  const struct {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"plugin:menu|append", {{"rid", outer[0]}, {"items", {outer[0]}}}, "cannot go into itself"},
      {"plugin:menu|append", {{"rid", inner[0]}, {"items", {outer[0]}}}, "cannot go into itself"},
      {"plugin:menu|append", {{"rid", item[0]}, {"items", {inner[0]}}}, "not a menu or submenu"},
      {"plugin:menu|append", {{"rid", outer[0]}, {"items", {image}}}, "is of another kind"},
      {"plugin:menu|text", {{"rid", 4242}}, "resource id 4242 not found"},
      {"plugin:menu|set_as_window_menu", {{"rid", outer[0]}}, "only a menu can be shown"},
      {"plugin:menu|new", {{"kind", "Predefined"}, {"options", {{"item", "Services"}}}}, "is not supported on Linux"},
      {"plugin:menu|new", {{"kind", "Gadget"}}, "unknown menu item kind `Gadget`"},
      {"plugin:menu|set_as_help_menu_for_nsapp", {{"rid", outer[0]}}, "is not supported on Linux"},
      {"plugin:menu|set_as_windows_menu_for_nsapp", {{"rid", outer[0]}}, "is not supported on Linux"},
  };
  for (const auto& c : cases) {
    // EXPECT, not ASSERT, so every case runs and each failure names its command and arguments.
    EXPECT_THAT(fixture.error_of(c.command, c.args), testing::HasSubstr(c.error)) << c.command << c.args.dump();
  }
  // A menu whose top level is not submenus cannot be a menu bar here.
  const Json flat = fixture.make("Menu", {{"items", {item[0]}}});
  // Item sits directly at the top level of flat, which the app menu refuses.
  EXPECT_THAT(fixture.error_of("plugin:menu|set_as_app_menu", {{"rid", flat[0]}}), testing::HasSubstr("submenus only"));
}

TEST(MenuFacilityTest, TheDefaultMenuHasTheDesktopsUsualItems) {
  MenuApp fixture;
  // create_default answers the same [rid, id] pair as new, so its rid is menu[0].
  const Json menu = fixture.call("plugin:menu|create_default");
  fixture.call("plugin:menu|set_as_app_menu", {{"rid", menu[0]}});
  const weft::Menu& shown = fixture.app.backend.menus().back().menu;
  ASSERT_EQ(shown.submenus.size(), 3u);
  EXPECT_EQ(shown.submenus[0].items[0].kind, Kind::quit);
  // Traced: the first submenu starts with quit, the second holds four items, and the third starts
  // with about.
  EXPECT_EQ(shown.submenus[1].items.size(), 4u);
  EXPECT_EQ(shown.submenus[2].items[0].kind, Kind::about);
}

TEST(TrayFacilityTest, ShowsTheIconWithItsMenuAndTellsThePageOfClicks) {
  MenuApp fixture;
  const Json image = fixture.call("plugin:image|new", {{"rgba", {9, 8, 7, 6}}, {"width", 1}, {"height", 1}});
  const Json show = fixture.make("MenuItem", {{"id", "show"}, {"text", "Show"}});
  const Json menu = fixture.make("Menu", {{"items", {show[0]}}});
  // The icon is the image's rid, the menu is the menu's rid, and "id" is the tray's own name,
  // which the answer echoes at index 1.
  const Json tray = fixture.call("plugin:tray|new",
                                 {{"options", {{"id", "main-tray"}, {"icon", image}, {"tooltip", "Sample"}, {"menu", menu[0]}}}});
  ASSERT_EQ(tray[1], "main-tray");
  // The display keeps tray state keyed by tray id, and at() throws if there is none.
  const weft::detail::TrayIconState& state = fixture.display().trays.at("main-tray");
  ASSERT_TRUE(state.icon.has_value());
  EXPECT_EQ(state.icon->rgba, (std::vector<std::uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(state.tooltip, "Sample");
  ASSERT_TRUE(state.menu.has_value());
  EXPECT_EQ(state.menu->at(0).text, "Show");

  fixture.call("plugin:tray|set_title", {{"rid", tray[0]}, {"title", "Busy"}});
  fixture.call("plugin:tray|set_visible", {{"rid", tray[0]}, {"visible", false}});
  // The item is changed through the menu facility, yet the tray's copy of the menu follows, as the
  // check below shows.
  fixture.call("plugin:menu|set_text", {{"rid", show[0]}, {"text", "Show window"}});
  const weft::detail::TrayIconState& changed = fixture.display().trays.at("main-tray");
  EXPECT_EQ(changed.title, "Busy");
  EXPECT_FALSE(changed.visible);
  EXPECT_EQ(changed.menu->at(0).text, "Show window");

  fixture.call("plugin:event|listen", {{"event", "weft://tray-icon-event"}, {"handler", 8}});
  // Only the position is set; the payload below shows that the event's other fields come out as a
  // left click.
  weft::detail::TrayEvent click;
  click.position = {5, 6};
  // on_tray_event stands for the desktop reporting the click; the page hears it only because of
  // the listener registered just before.
  fixture.app.backend.host().on_tray_event("main-tray", click);
  fixture.app.backend.run_until_idle();
  ASSERT_EQ(fixture.app.backend.page_events().size(), 1u);
  EXPECT_EQ(fixture.app.backend.page_events()[0].payload,
            (Json{{"id", "main-tray"}, {"type", "Click"}, {"button", "Left"}, {"position", {{"x", 5}, {"y", 6}}}}));
}

TEST(TrayFacilityTest, IconsAreFoundByIdAndLeaveWithTheirPage) {
  MenuApp fixture;
  const Json tray = fixture.call("plugin:tray|new", {{"options", {{"id", "t"}}}});
  // A tray made with only an id is found by it; an unknown id answers null.
  EXPECT_EQ(fixture.call("plugin:tray|get_by_id", {{"id", "t"}}), tray[0]);
  EXPECT_EQ(fixture.call("plugin:tray|get_by_id", {{"id", "other"}}), nullptr);
  // A second tray with an id already in use is refused.
  EXPECT_THAT(fixture.error_of("plugin:tray|new", {{"options", {{"id", "t"}}}}), testing::HasSubstr("already exists"));
  EXPECT_THAT(fixture.error_of("plugin:tray|set_visible", {{"rid", tray[0]}, {"visible", "yes"}}),
              testing::HasSubstr("expected true or false"));
  EXPECT_THAT(fixture.error_of("plugin:tray|set_temp_dir_path", {{"rid", tray[0]}, {"path", "tmp"}}),
              testing::HasSubstr("absolute path"));
  // Removing by id takes the icon off the display at once, with no wait for idle.
  fixture.call("plugin:tray|remove_by_id", {{"id", "t"}});
  EXPECT_FALSE(fixture.display().trays.contains("t"));

  fixture.call("plugin:tray|new", {{"options", {{"id", "u"}}}});
  ASSERT_TRUE(fixture.display().trays.contains("u"));
  // Unloading the page that made the tray removes it once the queued work has run.
  fixture.app.backend.unload_page("main");
  fixture.app.backend.run_until_idle();
  EXPECT_FALSE(fixture.display().trays.contains("u"));
}

}  // namespace
