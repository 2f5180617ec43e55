// A bare WebKitGTK window: the baseline that bench/startup_bench.py sets beside the shell. One
// window of the main window's size, one web view, a start page whose script hands over to the
// address given as the only argument, and one message handler ("bench") that answers each
// message at once with the text "ok".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* ok = jsc_value_new_string(jsc_value_get_context(message), "ok");
  webkit_script_message_reply_return_value(reply, ok);
  g_object_unref(ok);
  return TRUE;
}

// The address as a JavaScript string literal; the benchmark passes plain http addresses only.
std::string quoted(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string target = argc > 1 ? argv[1] : "about:blank";
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(answer), nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);

  const std::string page = "<!doctype html><title>bare</title><script>location.replace(" + quoted(target) +
                           ");</script>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
