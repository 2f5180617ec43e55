// The tray icon on the StatusNotifierItem protocol, on a private session bus with a watcher of
// the test's own: the item registers, its properties and menu read back over D-Bus, and a click
// and a menu item chosen through the bus reach the handlers.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gtk_wait.h"
#include "status_notifier_item.h"

namespace {

using weft::linux_gtk::StatusNotifierItem;

// A dbus-daemon of the test's own; while it lives, the session bus of this process is it.
class PrivateBus {
 public:
  // The code takes the first output line as the bus address and the second as the daemon's pid. If
  // popen fails, both stay empty and ready() reports false.
  PrivateBus() {
    FILE* out = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
    if (!out) return;
    char line[512];
    // The trailing newline is cut off so the address can go to setenv and GDBus unchanged. A line
    // without a newline is kept whole, because find returns npos.
    if (fgets(line, sizeof line, out)) address_ = std::string(line).substr(0, std::string(line).find('\n'));
    // atoi gives 0 for a line that is not a number, and ready() treats 0 as no daemon.
    if (fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    pclose(out);
    // The previous address is kept so the destructor can restore it. If the variable was unset,
    // saved_ stays empty and the variable is unset again later.
    if (const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = saved;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  // Stops the daemon and puts the session bus variable back as it was before construction, so
  // later code in the process sees the earlier bus.
  ~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (saved_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  // Both values are needed: a pid to stop the daemon later, and an address to connect to.
  bool ready() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  int pid_ = 0;
  std::optional<std::string> saved_;
};

// The tray's side: owns the watcher's name and notes who registers.
struct Watcher {
  // Connection to the private bus. The Watcher holds the reference and releases it in its
  // destructor.
  GDBusConnection* bus = nullptr;
  // Bus name the item passed to RegisterStatusNotifierItem. It stays empty until that call
  // arrives, and call() uses it as the destination.
  std::string registered;
  // Id returned when the object is exported, kept so the destructor can unregister it.
  guint object = 0;

  explicit Watcher(const std::string& address) {
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // The node info and the vtable are static, so they are built once and shared by every Watcher.
    // Each instance reaches the handler as user data.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'><method name='RegisterStatusNotifierItem'>"
        "<arg name='service' type='s' direction='in'/></method></interface></node>",
        nullptr);
    // Only the method-call slot is filled, so the exported object has no readable or writable
    // properties.
    static const GDBusInterfaceVTable table{
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
          const gchar* service = nullptr;
          // "&s" borrows the string from the parameters, so it is copied into registered before
          // the invocation is answered.
          g_variant_get(parameters, "(&s)", &service);
          static_cast<Watcher*>(data)->registered = service;
          // A null value sends an empty reply, which fits a method with no out arguments.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &table, this,
                                               nullptr, nullptr);
    // The watcher name is requested on the private connection, so an item on that bus finds this
    // object under the watcher's well-known name.
    g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                 nullptr, nullptr);
  }
  // The object is unregistered while the connection is still referenced, and only then is the
  // connection released.
  ~Watcher() {
    g_dbus_connection_unregister_object(bus, object);
    g_object_unref(bus);
  }

  // A call answered while the main loop runs, so the item in this process can answer it.
  GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* parameters) {
    // The reply callback fills value and sets done. iterate_until runs the loop until done is set,
    // then the value is returned.
    struct Answer {
      GVariant* value = nullptr;
      bool done = false;
    } answer;
    // 5000 is the call timeout in milliseconds. Any error is discarded, so a failed call comes
    // back as a null value.
    g_dbus_connection_call(
        bus, registered.c_str(), path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* into = static_cast<Answer*>(data);
          into->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          into->done = true;
        },
        &answer);
    gtk_test::iterate_until([&] { return answer.done; });
    return answer.value;
  }
  // Wraps Properties.Get for the item's interface and unwraps the "(v)" reply into the inner
  // value. The caller owns that value and must unref it. The result is null when the call failed.
  GVariant* property(const char* name) {
    GVariant* reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }
  std::string text_property(const char* name) {
    GVariant* value = property(name);
    if (!value) return "<none>";
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
  }
};

// The menu holds a plain "show" item, a separator with no id and a checked "wrap" check item. The
// icon is 1 by 1 with four bytes of pixel data.
weft::detail::TrayIconState sample_state() {
  weft::detail::TrayIconState state;
  state.id = "sample";
  state.title = "Sample";
  state.tooltip = "Sample is running";
  state.icon = weft::MenuIcon{1, 1, {10, 20, 30, 40}};
  weft::MenuItem show;
  show.id = "show";
  show.text = "Show";
  weft::MenuItem separator;
  separator.kind = weft::MenuItem::Kind::separator;
  weft::MenuItem wrap;
  wrap.kind = weft::MenuItem::Kind::check;
  wrap.id = "wrap";
  wrap.text = "Wrap";
  wrap.checked = true;
  state.menu = std::vector<weft::MenuItem>{show, separator, wrap};
  return state;
}

// PrivateBus is created first because it sets the session bus address that the watcher and item
// then connect through.
TEST(GtkTray, TheItemRegistersAndShowsItsStateOverTheBus) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
  Watcher watcher(bus.address());
  std::vector<std::string> chosen;
  std::vector<weft::detail::TrayEvent> clicks;
  StatusNotifierItem::Handlers handlers;
  handlers.item_chosen = [&](const std::string& id) { chosen.push_back(id); };
  handlers.clicked = [&](const weft::detail::TrayEvent& event) { clicks.push_back(event); };
  weft::Result<std::unique_ptr<StatusNotifierItem>> item = StatusNotifierItem::create(sample_state(), handlers);
  ASSERT_TRUE(item.ok()) << item.error().message;
  // Registration arrives asynchronously, so the loop runs until the watcher's handler has stored a
  // name. That name must match the one the item reports.
  ASSERT_TRUE(gtk_test::iterate_until([&] { return !watcher.registered.empty(); })) << "no registration";
  EXPECT_EQ(watcher.registered, (*item)->bus_name());

  EXPECT_EQ(watcher.text_property("Id"), "sample");
  EXPECT_EQ(watcher.text_property("Title"), "Sample");
  // sample_state leaves visible at its default and Status reads "Active". Setting visible to false
  // at the end turns it "Passive".
  EXPECT_EQ(watcher.text_property("Status"), "Active");
  GVariant* tooltip = watcher.property("ToolTip");
  ASSERT_NE(tooltip, nullptr);
  const gchar* tooltip_title = nullptr;
  // Child 2 of the ToolTip value is its title. "&s" borrows it from the variant, so it is compared
  // before the unref.
  g_variant_get_child(tooltip, 2, "&s", &tooltip_title);
  EXPECT_STREQ(tooltip_title, "Sample is running");
  g_variant_unref(tooltip);
  // The pixel as ARGB, in network byte order.
  GVariant* pixmaps = watcher.property("IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  // Exactly one pixmap is expected, for the single 1 by 1 icon.
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  GVariant* first = g_variant_get_child_value(pixmaps, 0);
  gint32 width = 0;
  gint32 height = 0;
  GVariant* data = nullptr;
  // "@ay" keeps the pixel bytes as a variant, so they can be read as a fixed array with element
  // size 1.
  g_variant_get(first, "(ii@ay)", &width, &height, &data);
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &size, 1));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  // Traced: the state's bytes {10, 20, 30, 40} come back as {40, 10, 20, 30}. The fourth byte
  // moves to the front and the others keep their order.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), (std::vector<std::uint8_t>{40, 10, 20, 30}));
  g_variant_unref(data);
  g_variant_unref(first);
  g_variant_unref(pixmaps);

  // The menu: three items under the root, the third a checked check item.
  GVariant* layout = watcher.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // GetLayout was called from id 0 with depth -1 and an empty property list, asking for the whole
  // tree with every property.
  ASSERT_NE(layout, nullptr);
  // The layout is printed as text and searched for substrings instead of being walked, so the
  // order of properties within an item does not matter.
  gchar* printed = g_variant_print(layout, FALSE);
  const std::string text = printed;
  g_free(printed);
  g_variant_unref(layout);
  EXPECT_NE(text.find("'label': <'Show'>"), std::string::npos) << text;
  EXPECT_NE(text.find("'type': <'separator'>"), std::string::npos) << text;
  // toggle-state 1 marks the "wrap" check item as checked.
  EXPECT_NE(text.find("'toggle-state': <1>"), std::string::npos) << text;

  // A "clicked" event on menu id 1 must reach item_chosen as "show". Menu id 1 therefore stands
  // for the first entry, and the handler gets the item's own id rather than the bus id.
  GVariant* clicked = watcher.call("/MenuBar", "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(clicked, nullptr);
  g_variant_unref(clicked);
  EXPECT_EQ(chosen, std::vector<std::string>{"show"});

  // Activate at (30, 40) must give exactly one left-button click at the same physical point.
  GVariant* activated = watcher.call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                     g_variant_new("(ii)", 30, 40));
  ASSERT_NE(activated, nullptr);
  g_variant_unref(activated);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].position, (weft::detail::PhysicalPoint{30, 40}));
  EXPECT_EQ(clicks[0].button, weft::detail::TrayEvent::Button::left);

  // update takes a whole new state, and the next property reads already see the new Status and
  // Title.
  weft::detail::TrayIconState hidden = sample_state();
  hidden.visible = false;
  hidden.title = "Hidden";
  ASSERT_TRUE((*item)->update(hidden).ok());
  EXPECT_EQ(watcher.text_property("Status"), "Passive");
  EXPECT_EQ(watcher.text_property("Title"), "Hidden");
}

}  // namespace
