// Native menus on GTK, built from a small menu of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_core.h"
#include "gtk_harness.h"
#include "gtk_menu.h"
#include "gtk_wait.h"
#include "weft/app.h"
#include "weft/native_platform.h"

namespace {

using weft::MenuItem;
using weft::linux_gtk::GtkShortcut;
using Kind = MenuItem::Kind;

// Short aliases for the modifier masks so the expected shortcuts fit on one line; a combination
// such as ctrl | shift is an int, so it is cast back to GdkModifierType wherever one is built.
constexpr auto ctrl = GDK_CONTROL_MASK;
constexpr auto shift = GDK_SHIFT_MASK;

// Each row pairs an accelerator text with the shortcut gtk_shortcut must return: CmdOrCtrl becomes
// the Control mask, matching ignores case, a letter becomes its lowercase keyval (U gives
// GDK_KEY_u), "," gives the comma keyval, Enter gives Return, Alt gives MOD1 and Super the super
// mask. An unknown key name, an unknown modifier, a trailing plus with no key and empty text all
// give no shortcut.
TEST(GtkShortcut, AcceleratorTextsBecomeGtkKeysAndModifiers) {
  struct Case {
    const char* text;
    std::optional<GtkShortcut> expected;
  };
  const Case cases[] = {
      {"CmdOrCtrl+U", GtkShortcut{GDK_KEY_u, ctrl}},
      {"CmdOrCtrl+,", GtkShortcut{GDK_KEY_comma, ctrl}},
      {"CmdOrCtrl+R", GtkShortcut{GDK_KEY_r, ctrl}},
      {"CmdOrCtrl+Shift+R", GtkShortcut{GDK_KEY_r, GdkModifierType(ctrl | shift)}},
      {"cmdorctrl+shift+r", GtkShortcut{GDK_KEY_r, GdkModifierType(ctrl | shift)}},
      {"Alt+F4", GtkShortcut{GDK_KEY_F4, GDK_MOD1_MASK}},
      {"Ctrl+Enter", GtkShortcut{GDK_KEY_Return, ctrl}},
      {"Super+PageDown", GtkShortcut{GDK_KEY_Page_Down, GDK_SUPER_MASK}},
      {"Ctrl+Nope", std::nullopt},
      {"Hyper+U", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming c.text after the expectation names the failing row, since every row reports from the
  // same line.
  for (const Case& c : cases) {
    EXPECT_EQ(weft::linux_gtk::gtk_shortcut(c.text), c.expected) << c.text;
  }
}

// The default nullopt and an empty accelerator are different inputs: sample_menu uses "" for
// "Blank Key" to check that an empty text also yields no shortcut.
MenuItem text_item(std::string id, std::string text, std::optional<std::string> accelerator = std::nullopt) {
  MenuItem item;
  item.id = std::move(id);
  item.text = std::move(text);
  item.accelerator = std::move(accelerator);
  return item;
}

// Predefined items get no id, so choosing one has no id to report; the activation test relies on
// edit items adding nothing to chosen.
MenuItem predefined(Kind kind, std::string text = {}) {
  MenuItem item;
  item.kind = kind;
  item.text = std::move(text);
  return item;
}

// The About test expects these fields back verbatim in the dialog text, so changing a value here
// means changing that expected string too.
weft::AboutMetadata sample_about() {
  weft::AboutMetadata about;
  about.name = "Sample";
  about.version = "1.2.3";
  about.website = "https://sample.example";
  about.website_label = "sample.example";
  about.copyright = "Made by Example Works.";
  return about;
}

// Tests address items by (submenu, position), so the order here is load-bearing: (0,0) is Upload,
// (0,1) Settings, (0,3) Quit after the separator, (1,0..3) cut, copy, paste and select all, (3,0)
// About and (3,1) Help Pages.
weft::Menu sample_menu() {
  MenuItem about = predefined(Kind::about, "About Sample");
  about.about = sample_about();
  MenuItem off = text_item("off", "Switched off");
  // Expected to show as an insensitive item with no shortcut.
  off.enabled = false;
  weft::Menu menu;
  // Every submenu is given an empty first string, its title, true, then its items in display
  // order.
  menu.submenus = {
      {"", "File", true,
       {text_item("upload", "Upload\u2026", "CmdOrCtrl+U"), text_item("settings", "Settings\u2026", "CmdOrCtrl+,"),
        predefined(Kind::separator), predefined(Kind::quit, "Quit Sample")}},
      {"", "Edit", true,
       {predefined(Kind::cut), predefined(Kind::copy), predefined(Kind::paste), predefined(Kind::select_all)}},
      {"", "View", true,
       {text_item("reload", "Reload", "CmdOrCtrl+R"), text_item("force_reload", "Force Reload", "CmdOrCtrl+Shift+R"),
        text_item("odd", "Odd Key", "Ctrl+Nope"), text_item("blank", "Blank Key", ""), off}},
      {"", "Help", true, {about, text_item("help", "Help Pages")}},
  };
  return menu;
}

// The shortcut an item carries in its accel group.
std::optional<GtkShortcut> shortcut_of(GtkWidget* item) {
  // For each accelerator closure on the widget, asks that closure's accel group for the entry
  // whose closure is the same pointer; the lambda is the find predicate and receives the closure
  // as its data. If several closures match, the last one wins; an item with none yields nullopt.
  std::optional<GtkShortcut> found;
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* entry = closures; entry; entry = entry->next) {
    auto* closure = static_cast<GClosure*>(entry->data);
    GtkAccelKey* key = gtk_accel_group_find(
        gtk_accel_group_from_accel_closure(closure),
        [](GtkAccelKey*, GClosure* candidate, gpointer wanted) { return gboolean(candidate == wanted); }, closure);
    if (key) found = GtkShortcut{key->accel_key, key->accel_mods};
  }
  // Frees the list cells only; the closures stay with their accel groups.
  g_list_free(closures);
  return found;
}

// One entry as the user sees it; the defaulted == lets a single EXPECT_EQ on a vector compare
// label, mnemonic, shortcut and sensitivity of a whole submenu in order.
struct ShownItem {
  std::string label;  // "---" for a separator
  // True when underscores in the label mark access keys, as in the stock edit labels such as
  // "Cu_t".
  bool mnemonic = false;
  std::optional<GtkShortcut> shortcut;
  bool sensitive = true;
  bool operator==(const ShownItem&) const = default;
};

// Found by gtest through argument-dependent lookup, so failures print the label, flags and the
// shortcut's numeric key and modifier values instead of raw bytes.
void PrintTo(const ShownItem& item, std::ostream* out) {
  *out << '"' << item.label << '"' << (item.mnemonic ? " mnemonic" : "") << (item.sensitive ? "" : " off");
  if (item.shortcut) *out << " key " << item.shortcut->key << " mods " << item.shortcut->modifiers;
}

ShownItem shown(GtkWidget* item) {
  // A separator has no label, so it is shown as a fixed marker, always sensitive and without
  // shortcut.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return {"---", false, std::nullopt, true};
  return {gtk_menu_item_get_label(GTK_MENU_ITEM(item)), bool(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(item))),
          shortcut_of(item), bool(gtk_widget_get_sensitive(item))};
}

// Each test gets its own toplevel holding a vertical box with a web view; install() routes chosen
// ids into chosen and quit requests into quits.
class GtkMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display the assertion stops SetUp and gtest skips the test body.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // The widget tree of the backend's windows: a box with the web view, for the menu bar.
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    content = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Packed to expand and fill, so the view takes whatever height the menu bar leaves.
    gtk_box_pack_end(content, GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(content));
    gtk_widget_show_all(GTK_WIDGET(window));
  }
  void TearDown() override {
    // window stays null when SetUp stopped before creating it.
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
    // Drains pending events so work queued by the destruction runs before the next test; the cap
    // of 100 iterations keeps a source that keeps re-queuing from spinning for ever.
    for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  }

  // The callbacks capture this, so every install, including a replacing one, reports into this
  // fixture's chosen and quits.
  void install(const weft::Menu& menu) {
    weft::linux_gtk::MenuActions actions;
    actions.item_chosen = [this](const std::string& id) { chosen.push_back(id); };
    actions.quit = [this] { ++quits; };
    weft::linux_gtk::set_menu_bar(window, content, view, menu, std::move(actions));
  }

  // The window holds a box: the menu bar above the web view.
  GtkWidget* bar() const {
    // Checks the shape on every call: exactly two children of the window's box, the menu bar first
    // and the web view second; at() throws if there are fewer.
    const std::vector<GtkWidget*> parts = gtk_test::children_of(gtk_bin_get_child(GTK_BIN(window)));
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_TRUE(GTK_IS_MENU_BAR(parts.at(0)));
    EXPECT_EQ(parts.at(1), GTK_WIDGET(view));
    return parts.at(0);
  }
  std::vector<GtkWidget*> submenu_titles() const { return gtk_test::children_of(bar()); }
  // Indexes the bar's titles, then that title's submenu children; an out-of-range position throws,
  // which gtest reports as a failure.
  GtkWidget* item(std::size_t submenu, std::size_t position) const {
    GtkWidget* items = gtk_menu_item_get_submenu(GTK_MENU_ITEM(submenu_titles().at(submenu)));
    return gtk_test::children_of(items).at(position);
  }
  // A key press event with the key's real key code, handled as GTK handles one from the display.
  void press_key(guint key, GdkModifierType modifiers) {
    // Looks up the hardware keycode for the keyval in the default display's keymap, so the event
    // carries a keycode as well as a keyval; the first entry is used.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), key, &keys,
                                                  &count));
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops the event's reference to its window, hence the extra ref taken here.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = key;
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
    // Events from the display carry a source device, so the seat's keyboard is attached.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    g_free(keys);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  // Shortcut tests wait for this before sending keys, so the bar and its window are on screen when
  // accelerators are dispatched.
  bool mapped() const {
    return gtk_widget_get_mapped(bar()) && gdk_window_is_viewable(gtk_widget_get_window(GTK_WIDGET(window)));
  }

  // All three widgets belong to the toplevel; destroying it in TearDown destroys the box and view
  // too.
  GtkWindow* window = nullptr;
  GtkBox* content = nullptr;
  WebKitWebView* view = nullptr;
  std::vector<std::string> chosen;
  int quits = 0;
};

TEST_F(GtkMenuTest, BuildsSubmenusAndItemsInOrderWithTheirTextsAndShortcuts) {
  install(sample_menu());
  std::vector<std::string> titles;
  for (GtkWidget* title : submenu_titles()) titles.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(title)));
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Help"}));

  // Re-reads the bar each call, so every call also re-checks the bar-above-view shape.
  const auto items_of = [this](std::size_t submenu) {
    std::vector<ShownItem> items;
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(submenu_titles().at(submenu)));
    for (GtkWidget* entry : gtk_test::children_of(menu)) items.push_back(shown(entry));
    return items;
  };
  // Takes an int so ctrl | shift can be passed without a cast at each use.
  const auto key = [](guint key, int modifiers) { return GtkShortcut{key, GdkModifierType(modifiers)}; };
  EXPECT_EQ(items_of(0), (std::vector<ShownItem>{{"Upload\u2026", false, key(GDK_KEY_u, ctrl), true},
                                                 {"Settings\u2026", false, key(GDK_KEY_comma, ctrl), true},
                                                 {"---", false, std::nullopt, true},
                                                 {"Quit Sample", false, std::nullopt, true}}));
  // The predefined edit items get mnemonic labels and Ctrl shortcuts although sample_menu gives
  // them neither text nor accelerator.
  EXPECT_EQ(items_of(1), (std::vector<ShownItem>{{"Cu_t", true, key(GDK_KEY_x, ctrl), true},
                                                 {"_Copy", true, key(GDK_KEY_c, ctrl), true},
                                                 {"_Paste", true, key(GDK_KEY_v, ctrl), true},
                                                 {"Select _All", true, key(GDK_KEY_a, ctrl), true}}));
  // An accelerator text that is no shortcut leaves the item without one.
  EXPECT_EQ(items_of(2), (std::vector<ShownItem>{{"Reload", false, key(GDK_KEY_r, ctrl), true},
                                                 {"Force Reload", false, key(GDK_KEY_r, ctrl | shift), true},
                                                 {"Odd Key", false, std::nullopt, true},
                                                 {"Blank Key", false, std::nullopt, true},
                                                 {"Switched off", false, std::nullopt, false}}));
  EXPECT_EQ(items_of(3), (std::vector<ShownItem>{{"About Sample", false, std::nullopt, true},
                                                 {"Help Pages", false, std::nullopt, true}}));
}

// Repeated activation of a text item reports its id again, duplicates included; edit items report
// nothing, and Quit goes to the quit action, not to chosen.
TEST_F(GtkMenuTest, ChoosingATextItemReportsItsIdAndPredefinedItemsReportNothing) {
  install(sample_menu());
  gtk_menu_item_activate(GTK_MENU_ITEM(item(0, 0)));
  gtk_menu_item_activate(GTK_MENU_ITEM(item(3, 1)));
  gtk_menu_item_activate(GTK_MENU_ITEM(item(0, 0)));
  for (std::size_t edit = 0; edit < 4; ++edit) gtk_menu_item_activate(GTK_MENU_ITEM(item(1, edit)));
  EXPECT_EQ(chosen, (std::vector<std::string>{"upload", "help", "upload"}));
  EXPECT_EQ(quits, 0);
  // Position 3, after the separator at 2.
  gtk_menu_item_activate(GTK_MENU_ITEM(item(0, 3)));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(GtkMenuTest, ShortcutsChooseTheirItems) {
  install(sample_menu());
  // Accelerators are dispatched only once the window and bar are shown, so the test waits before
  // pressing keys.
  ASSERT_TRUE(gtk_test::iterate_until([this] { return mapped(); }));
  // Key presses as the window receives them, and the accel groups' own dispatch.
  press_key(GDK_KEY_u, ctrl);
  press_key(GDK_KEY_comma, ctrl);
  // Stops here so a failed key path does not cascade into the later comparisons.
  ASSERT_EQ(chosen.size(), 2u);
  // Ctrl+Shift+R must choose force_reload rather than reload, so modifiers have to match exactly;
  // the return value tells whether any accelerator took the key, and nothing is bound to Ctrl+N.
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_r, GdkModifierType(ctrl | shift)));
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_r, ctrl));
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_n, ctrl));
  EXPECT_EQ(chosen, (std::vector<std::string>{"upload", "settings", "force_reload", "reload"}));
}

// The second install replaces the bar: the first menu's Ctrl+U no longer fires, while the new
// "Ctrl+O" text, without CmdOrCtrl, does.
TEST_F(GtkMenuTest, ANewMenuTakesThePlaceOfTheOldOneWithItsShortcuts) {
  install(sample_menu());
  weft::Menu other;
  other.submenus = {{"", "Only", true, {text_item("only", "Only Item", "Ctrl+O")}}};
  install(other);
  ASSERT_EQ(submenu_titles().size(), 1u);
  EXPECT_EQ(shown(item(0, 0)).label, "Only Item");
  ASSERT_TRUE(gtk_test::iterate_until([this] { return mapped(); }));
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_u, ctrl));
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_o, ctrl));
  EXPECT_EQ(chosen, (std::vector<std::string>{"only"}));
}

TEST_F(GtkMenuTest, AboutShowsTheMetadataInABoxWithAnOkButton) {
  install(sample_menu());
  gtk_menu_item_activate(GTK_MENU_ITEM(item(3, 0)));
  ASSERT_TRUE(gtk_test::iterate_until([] { return gtk_test::open_message_dialogs().size() == 1; }));
  GtkWidget* about = gtk_test::open_message_dialogs().front();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(about)), "About Sample");
  EXPECT_EQ(gtk_test::dialog_text(about),
            "Name: Sample\nVersion: 1.2.3\nWebsite: sample.example https://sample.example\n\nMade by Example Works.");
  // Starts from a different type so the check fails if the property is not read.
  GtkMessageType type = GTK_MESSAGE_OTHER;
  g_object_get(about, "message-type", &type, nullptr);
  EXPECT_EQ(type, GTK_MESSAGE_INFO);
  GtkWidget* ok = gtk_test::find_button(about, "OK");
  ASSERT_NE(ok, nullptr);
  gtk_button_clicked(GTK_BUTTON(ok));
  EXPECT_TRUE(gtk_test::iterate_until([] { return gtk_test::open_message_dialogs().empty(); }));
  EXPECT_TRUE(chosen.empty());
}

// The page's answer to a script, as text.
std::string evaluate(WebKitWebView* view, const std::string& script) {
  // Lives on this stack frame; the callback reaches it through the data pointer and sets done
  // last.
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  // Length -1 marks a nul-terminated script; the three nulls are the world name, source URI and
  // cancellable.
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
          gchar* text = jsc_value_to_string(value);
          outcome->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          // A failure comes back as text starting with "error: ", so a comparison against the
          // expected answer fails with the message shown.
          outcome->text = std::string("error: ") + error->message;
          g_error_free(error);
        }
        outcome->done = true;
      },
      &outcome);
  // Iterates the main loop until the callback has run, for up to 60 seconds since page work can be
  // slow.
  EXPECT_TRUE(gtk_test::iterate_until([&outcome] { return outcome.done; }, std::chrono::seconds(60)));
  return outcome.text;
}

std::string clipboard_text() {
  // Waits on a nested main loop until the clipboard owner answers; a clipboard without text gives
  // null, returned as an empty string.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// The edit items act on whatever the focused page holds: here one input field with the text "menu
// text".
TEST_F(GtkMenuTest, EditItemsActOnTheFocusedPage) {
  install(sample_menu());
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view, "<!doctype html><input id=field value='menu text'>", "http://localhost/");
  ASSERT_TRUE(gtk_test::iterate_until([&loaded] { return loaded; }, std::chrono::seconds(60)));
  // loaded is a local, so the handler is disconnected before the function can return.
  g_signal_handlers_disconnect_by_data(view, &loaded);
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // The script's last expression is its answer, so this both focuses the field and checks that it
  // took focus.
  ASSERT_EQ(evaluate(view, "document.getElementById('field').focus(); document.activeElement.id"), "field");

  const auto choose = [this](std::size_t position) { gtk_menu_item_activate(GTK_MENU_ITEM(item(1, position))); };
  constexpr std::size_t cut = 0, copy = 1, paste = 2, select_all = 3;
  const std::string field = "document.getElementById('field').value";
  choose(select_all);
  choose(copy);
  // The clipboard is filled asynchronously, so it is polled rather than read once.
  EXPECT_TRUE(gtk_test::iterate_until([] { return clipboard_text() == "menu text"; }));
  EXPECT_EQ(evaluate(view, field), "menu text");

  // "menu text" has 9 characters, so (9, 9) puts the caret at its end and pasting appends, giving
  // "menu textmenu text".
  evaluate(view, "document.getElementById('field').setSelectionRange(9, 9)");
  choose(paste);
  EXPECT_TRUE(gtk_test::iterate_until([&] { return evaluate(view, field) == "menu textmenu text"; }));

  // Selecting all and cutting puts the whole 18-character text on the clipboard and empties the
  // field.
  choose(select_all);
  choose(cut);
  EXPECT_TRUE(gtk_test::iterate_until([] { return clipboard_text() == "menu textmenu text"; }));
  EXPECT_EQ(evaluate(view, field), "");
}

// The first menu bar anywhere in the window's tree, or null when it has none.
GtkWidget* menu_bar_of(GtkWindow* window) {
  return gtk_test::find_widget(GTK_WIDGET(window), [](GtkWidget* widget) { return GTK_IS_MENU_BAR(widget); });
}

GtkWidget* menu_entry(GtkWidget* bar, std::size_t submenu, std::size_t position) {
  GtkWidget* items = gtk_menu_item_get_submenu(GTK_MENU_ITEM(gtk_test::children_of(bar).at(submenu)));
  return gtk_test::children_of(items).at(position);
}

// The backend's window menu reports chosen items to the host, and Quit as a request only: the
// loop goes on until the host ends it.
TEST(GtkWindowMenu, ChosenItemsAndQuitReachTheHost) {
  // Through the backend: set_window_menu accepts the window labelled "main" and refuses an unknown
  // label; Upload reaches harness.menu_items, and Quit counts one quit request while the window
  // keeps its page.
  gtk_test::Harness harness(std::make_unique<test_support::PageAssets>());
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.backend.set_window_menu("main", sample_menu()).ok());
  EXPECT_FALSE(harness.backend.set_window_menu("nobody", sample_menu()).ok());
  GtkWidget* bar = menu_bar_of(gtk_test::toplevel_titled("main"));
  ASSERT_NE(bar, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(menu_entry(bar, 0, 0)));
  gtk_menu_item_activate(GTK_MENU_ITEM(menu_entry(bar, 0, 3)));
  EXPECT_EQ(harness.menu_items, (std::vector<std::string>{"upload"}));
  EXPECT_EQ(harness.quit_requests, 1);
  EXPECT_TRUE(harness.backend.webview_url("main").has_value()) << "the window stays";
}

// What happens to a web view while its window is given menus during the first load.
struct ViewHistory {
  // Counters filled by the handlers watch_view connects; the test expects all three to stay at
  // their quiet values.
  int parent_changes = 0;
  int unrealized = 0;
  int loads_started = 0;
  bool finished = false;
};

// All three handlers get history as data, so the caller must disconnect them by that pointer
// before history goes out of scope.
void watch_view(WebKitWebView* view, ViewHistory& history) {
  g_signal_connect(view, "parent-set", G_CALLBACK(+[](GtkWidget*, GtkWidget*, gpointer data) {
                     ++static_cast<ViewHistory*>(data)->parent_changes;
                   }),
                   &history);
  g_signal_connect(view, "unrealize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     ++static_cast<ViewHistory*>(data)->unrealized;
                   }),
                   &history);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* history = static_cast<ViewHistory*>(data);
                     if (event == WEBKIT_LOAD_STARTED) ++history->loads_started;
                     if (event == WEBKIT_LOAD_FINISHED) history->finished = true;
                   }),
                   &history);
}

// The window is shown with its final widget tree, and menus set during the first load (as the
// setup step sets one right after the windows are created) go above the web view without taking
// it out of its parent: the view stays realized and its page loads once.
TEST(GtkWindowMenu, SettingMenusDuringTheFirstLoadLeavesTheWebViewInPlace) {
  auto pages = std::make_unique<test_support::PageAssets>();
  // The inline script calls say('ran'); the test expects that message exactly once, so a second
  // load or run would show up.
  pages->pages["/index.html"] = "<!doctype html><p>first</p><script>say('ran')</script>";
  gtk_test::Harness harness(std::move(pages));
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  GtkWindow* window = gtk_test::toplevel_titled("main");
  ASSERT_NE(window, nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      gtk_test::find_widget(GTK_WIDGET(window), [](GtkWidget* widget) { return WEBKIT_IS_WEB_VIEW(widget); }));
  ASSERT_NE(view, nullptr);
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
  // The box must exist before any menu is set, so a menu bar can be added without moving the view.
  ASSERT_TRUE(GTK_IS_BOX(parent)) << "the box the menu bar goes into exists before any menu";
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), parent);
  ViewHistory history;
  watch_view(view, history);

  weft::Menu other;
  other.submenus = {{"", "Only", true, {text_item("only", "Only Item")}}};
  ASSERT_TRUE(harness.backend.set_window_menu("main", sample_menu()).ok());
  ASSERT_TRUE(harness.backend.set_window_menu("main", other).ok());
  ASSERT_TRUE(harness.run_until([&history] { return history.finished; }));
  // Keeps the loop running after the load ends so a late reparent, unrealize or reload would still
  // be counted.
  harness.run_for(std::chrono::milliseconds(300));

  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(view)), parent);
  EXPECT_EQ(history.parent_changes, 0);
  EXPECT_EQ(history.unrealized, 0);
  EXPECT_EQ(history.loads_started, 1);
  ASSERT_EQ(harness.messages.size(), 1u) << "the page's script ran once";
  EXPECT_EQ(harness.messages[0].said, "ran");
  const std::vector<GtkWidget*> parts = gtk_test::children_of(parent);
  ASSERT_EQ(parts.size(), 2u) << "one menu bar, the later one, above the view";
  EXPECT_TRUE(GTK_IS_MENU_BAR(parts[0]));
  // One title means the later "Only" menu replaced the sample menu rather than being added beside
  // it.
  EXPECT_EQ(gtk_test::children_of(parts[0]).size(), 1u);
  EXPECT_EQ(parts[1], GTK_WIDGET(view));
  g_signal_handlers_disconnect_by_data(view, &history);
}

// The whole road: the application menu set in the setup step reaches the window on the GTK
// backend, and a chosen item reaches the application's menu-event handlers.
TEST(GtkAppMenu, TheApplicationMenuIsShownInTheWindowAndReportsToTheHandlers) {
  // Runs the whole application with one window, "main", whose setup step registers a menu handler
  // and returns the result of set_app_menu as its own.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  auto pages = std::make_unique<test_support::PageAssets>();
  pages->pages["/index.html"] = "<!doctype html><p>menu</p>";
  weft::GeneratedContext context;
  context.assets = std::move(pages);
  weft::WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  context.config.windows.push_back(main);

  std::vector<std::string> chosen;
  weft::Builder builder;
  builder.setup([&chosen](const weft::AppHandle& app) {
    app.on_menu_event([&chosen](const weft::AppHandle&, const std::string& id) { chosen.push_back(id); });
    return app.set_app_menu(sample_menu());
  });
  weft::Result<weft::App> app = builder.build(std::move(context), weft::native_platform());
  ASSERT_TRUE(app.ok()) << app.error().message;
  // The test never enters the main loop, so it calls the core's loop-ready step itself before
  // looking for the menu bar.
  weft::detail::core_of(app->handle()).on_loop_ready();

  GtkWidget* bar = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  // The test holds no pointer to the application's window, so it searches every toplevel and stops
  // at the first menu bar.
  for (GList* entry = toplevels; entry && !bar; entry = entry->next) bar = menu_bar_of(GTK_WINDOW(entry->data));
  g_list_free(toplevels);
  ASSERT_NE(bar, nullptr);
  // (0, 1) is Settings, whose id must reach the handler registered in setup.
  gtk_menu_item_activate(GTK_MENU_ITEM(menu_entry(bar, 0, 1)));
  EXPECT_EQ(chosen, (std::vector<std::string>{"settings"}));
}

}  // namespace
