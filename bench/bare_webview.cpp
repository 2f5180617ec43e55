// A bare WebKitGTK window: the baseline that bench/startup_bench.py sets beside the shell.
//
//     bare_webview <page file> <address>
//
// It does what the shell does on the way to its first page message, and no more: one window of
// the main window's size, one web view with a profile of its own, the page file's text served
// from a secure scheme of its own at weft://localhost/index.html, and one message handler
// ("bench") behind a small page script that gives the page `__WEFT__.core.invoke`. The handler
// answers every message with the address, so the start page's script makes its native round
// trip and hands over as it does in the shell. It prints "mark <name> <CLOCK_MONOTONIC in ns>" as
// it enters main, once its window is shown with the load started ("window"), and at the first
// message ("first-message"), as the shell's timed build marks its own steps.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

// Gives the start page the one call it makes, answered by the native handler.
constexpr char invoke_script[] =
    "window.__WEFT__ = { core: { invoke: function (cmd) {"
    " return window.webkit.messageHandlers.bench.postMessage(String(cmd)); } } };";

struct Bare {
  std::string page;
  std::string address;
  bool answered_once = false;
};

void mark(const char* name) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("mark %s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  if (!bare->answered_once) {
    bare->answered_once = true;
    mark("first-message");
  }
  JSCValue* address = jsc_value_new_string(jsc_value_get_context(message), bare->address.c_str());
  webkit_script_message_reply_return_value(reply, address);
  g_object_unref(address);
  return TRUE;
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const std::string& page = static_cast<Bare*>(data)->page;
  GInputStream* stream = g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()), "text/html");
  g_object_unref(stream);
}

// Cookies, storage and cache in folders of its own, as the shell keeps them.
WebKitWebContext* create_context(Bare& bare) {
  gchar* data = g_build_filename(g_get_user_data_dir(), "bare-webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "bare-webview", nullptr);
  WebKitWebsiteDataManager* profile =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(profile);
  g_object_unref(profile);
  webkit_web_context_register_uri_scheme(context, "weft", serve_page, &bare, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "weft");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "weft");
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_webview <page file> <address>\n");
    return 2;
  }
  mark("main");
  Bare bare;
  bare.address = argv[2];
  gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(argv[1], &text, &size, nullptr)) {
    std::fprintf(stderr, "bare_webview: cannot read %s\n", argv[1]);
    return 1;
  }
  bare.page.assign(text, size);
  g_free(text);
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitWebContext* context = create_context(bare);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(invoke_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(answer), &bare);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), FALSE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "weft://localhost/index.html");
  gtk_widget_show_all(window);
  mark("window");
  gtk_main();
  g_object_unref(context);
  return 0;
}
