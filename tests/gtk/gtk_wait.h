// Running the GTK main loop in a test until something has happened, and finding widgets.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gtk_test {

// Iterates the default main context until the condition holds; false when the time is up.
inline bool iterate_until(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A short timer bounds each wait, so the deadline is noticed on an idle loop too.
    GSource* wake = g_timeout_source_new(20);
    g_source_set_callback(wake, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

inline std::vector<GtkWidget*> children_of(GtkWidget* container) {
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* entry = list; entry; entry = entry->next) children.push_back(GTK_WIDGET(entry->data));
  g_list_free(list);
  return children;
}

// The first widget in the tree below `root` (itself included) that satisfies the test.
inline GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& test) {
  if (test(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  for (GtkWidget* child : children_of(root)) {
    if (GtkWidget* found = find_widget(child, test)) return found;
  }
  return nullptr;
}

inline GtkWidget* find_button(GtkWidget* root, const std::string& label) {
  return find_widget(root, [&](GtkWidget* widget) {
    const char* text = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
    return text && label == text;
  });
}

// The top-level window with this title; null when there is none.
inline GtkWindow* toplevel_titled(std::string_view title) {
  GtkWindow* found = nullptr;
  GList* list = gtk_window_list_toplevels();
  for (GList* entry = list; entry && !found; entry = entry->next) {
    const char* text = gtk_window_get_title(GTK_WINDOW(entry->data));
    if (text && title == text) found = GTK_WINDOW(entry->data);
  }
  g_list_free(list);
  return found;
}

// Visible top-level message dialogs, newest last.
inline std::vector<GtkWidget*> open_message_dialogs() {
  std::vector<GtkWidget*> dialogs;
  GList* list = gtk_window_list_toplevels();
  for (GList* entry = list; entry; entry = entry->next) {
    auto* widget = GTK_WIDGET(entry->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) dialogs.push_back(widget);
  }
  g_list_free(list);
  return dialogs;
}

inline std::string dialog_text(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace gtk_test
