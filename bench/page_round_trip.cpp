// The page command round trip, in steady state, through a real web view: the shell's whole path
// (page API, page bridge, command bridge with its grant check, an "echo" command, the reply) on a
// granted start page of the shell's own scheme, and beside it a bare script-message echo: a web
// view whose one handler in the page's own world answers each message with its own text, the
// page encoding the call as JSON and taking the arguments back out of the answer, as any caller
// of a native echo does.
// Both pages are the same text at the same address (weft://localhost/index.html, a secure scheme
// served by the process itself), so scheme, transport and page are alike and only the path of a
// call differs. One process runs one side, so that both start alike:
//
//     page_round_trip shell | bare
//
// The page makes 500 calls to warm up, then times 30 batches of 200 awaited calls and prints one
// line: the per-call time of every batch in milliseconds, as JSON. bench/round_trip_bench.py runs
// both sides in pairs and prints the figures.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_page.h"
#include "weft/app.h"
#include "weft/assets.h"
#include "weft/native_platform.h"

namespace {

constexpr char page[] = R"(<!doctype html><meta charset="utf-8"><title>round trip</title><script>
(async function () {
  const shell = window.__WEFT_INTERNALS__;
  const bare = !shell && window.webkit.messageHandlers.bench;
  const args = { path: "/home/user/Pictures/photo.jpg", folder: null };
  const call = shell ? () => shell.invoke("echo", args)
                     : async () => JSON.parse(await bare.postMessage(JSON.stringify({ cmd: "echo", args: args }))).args;
  const answer = await call();
  if (answer.path !== args.path) throw new Error("the echo answered " + JSON.stringify(answer));
  for (let i = 0; i < 500; i++) await call();
  const batches = [];
  for (let b = 0; b < 30; b++) {
    const start = performance.now();
    for (let i = 0; i < 200; i++) await call();
    batches.push((performance.now() - start) / 200);
  }
  const text = JSON.stringify(batches);
  if (shell) shell.invoke("report", { batches: text });
  else bare.postMessage("report:" + text).catch(() => {});
})();
</script>)";

[[noreturn]] void run_shell() {
  weft::GeneratedContext context;
  context.assets = std::make_unique<bench::PageFiles>(
      bench::PageFiles::Files{{"/index.html", bench::bytes_of(page)}});
  weft::WindowSettings window;
  window.width = 1280;
  window.height = 820;
  context.config.windows.push_back(window);
  bench::grant_to_main_page(context, {"echo", "report"});
  weft::Builder builder;
  builder.invoke_handler([](weft::Invocation& call) {
    if (call.command() == "echo") {
      call.resolve(call.args());
      return true;
    }
    if (call.command() != "report") return false;
    std::printf("%s\n", call.text_argument("batches").value().c_str());
    std::fflush(stdout);
    call.app().exit(0);
    return true;
  });
  weft::run_event_loop(builder.build(std::move(context), weft::native_platform()).unwrap());
}

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)), "text/html");
  g_object_unref(stream);
}

gboolean echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(message);
  if (std::strncmp(text, "report:", 7) == 0) {
    std::printf("%s\n", text + 7);
    std::fflush(stdout);
    gtk_main_quit();
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

int run_bare(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "weft", serve_page, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "weft");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(echo), nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "weft://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "shell") == 0) run_shell();
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) return run_bare(argc, argv);
  std::fprintf(stderr, "usage: page_round_trip shell | bare\n");
  return 2;
}
