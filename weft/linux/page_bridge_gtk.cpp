#include "page_bridge_gtk.h"

#include <memory>
#include <variant>
#include <string_view>

#include "gobject_ptr.h"
#include "main_thread_gtk.h"
#include "weft/base64.h"
#include "weft/json.h"
#include "weft_linux_js.h"

namespace weft::linux_gtk {
namespace {

struct Bridge {
  detail::BackendHost* host;
  std::string window_label;
  std::string webview_label;
};

// One page call awaiting its answer. Whatever happens to the answer callback (answered, dropped,
// destroyed on another thread), WebKit's reply object is answered once and released on the main
// thread.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = context_;
    auto release = [reply, context] {
      if (reply) {
        webkit_script_message_reply_return_error_message(reply, "the call was dropped without an answer");
        webkit_script_message_reply_unref(reply);
      }
      g_object_unref(context);
    };
    if (is_main_thread()) release();
    else post_to_main_thread(release);
  }

  void answer(detail::PageReply answer) {
    if (!is_main_thread()) {
      // Answered from a worker after all: hand it to the main thread, which owns the reply.
      post_to_main_thread(
          [self = shared_from_this(), answer = std::move(answer)]() mutable { self->answer(std::move(answer)); });
      return;
    }
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    if (!reply) return;
    GObjectPtr<JSCValue> value(std::visit([this](auto& content) { return page_value(std::move(content)); }, answer));
    webkit_script_message_reply_return_value(reply, value.get());
    webkit_script_message_reply_unref(reply);
  }

 private:
  // The answer's text is handed to the engine as it is, without another copy of it here.
  JSCValue* page_value(std::string text) {
    auto* owned = new std::string(std::move(text));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    return value;
  }

  // The engine carries no binary value from here to the page (an ArrayBuffer arrives as an empty
  // object, a typed array as an object of numbered fields), so bytes go as base64 text, marked as
  // bytes by the object that holds it: {"base64": <text>}. The bridge's world makes them a
  // Uint8Array again.
  JSCValue* page_value(std::vector<std::uint8_t> content) {
    std::string text = encode_base64(content);
    std::vector<std::uint8_t>().swap(content);
    GObjectPtr<JSCValue> encoded(page_value(std::move(text)));
    JSCValue* object = jsc_value_new_object(context_, nullptr, nullptr);
    jsc_value_object_set_property(object, "base64", encoded.get());
    return object;
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// A text property as the engine's UTF-8, held rather than copied.
class TextProperty {
 public:
  TextProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
    if (value && jsc_value_is_string(value.get())) bytes_ = jsc_value_to_string_as_bytes(value.get());
  }
  TextProperty(const TextProperty&) = delete;
  TextProperty& operator=(const TextProperty&) = delete;
  ~TextProperty() {
    if (bytes_) g_bytes_unref(bytes_);
  }
  std::string_view text() const {
    if (!bytes_) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_, &size));
    return data ? std::string_view(data, size) : std::string_view();
  }

 private:
  GBytes* bytes_ = nullptr;
};

gboolean refuse(WebKitScriptMessageReply* reply, const char* why) {
  webkit_script_message_reply_return_error_message(reply, why);
  return TRUE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& bridge = *static_cast<Bridge*>(data);
  if (!jsc_value_is_object(message)) return refuse(reply, "the message did not come from the page bridge");
  // The message signal names no frame or origin. The handler exists only in the top frame, and
  // the message carries its document's address, which the core holds against the address the
  // view reports.
  const TextProperty page_url(message, "url");
  detail::PageOrigin origin;
  origin.window_label = bridge.window_label;
  origin.webview_label = bridge.webview_label;
  origin.url = page_url.text();
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  const TextProperty body(message, "body");
  bridge.host->on_page_message(origin, body.text(),
                               [pending](detail::PageReply answer) { pending->answer(std::move(answer)); });
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

std::string isolated_bridge_script(const std::string& invoke_key) {
  std::string source(linux_js::page_bridge_isolated);
  const std::string placeholder = "\"__WEFT_INVOKE_KEY__\"";
  source.replace(source.find(placeholder), placeholder.size(), Json(invoke_key).dump());
  return source;
}

}  // namespace

void install_page_bridge(WebKitWebView* view, detail::BackendHost& host, const PageBridgeSettings& settings) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* bridge = new Bridge{&host, settings.window_label, settings.webview_label};
  const std::string signal = std::string("script-message-with-reply-received::") + page_bridge_handler;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), bridge,
                        [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); },
                        GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, page_bridge_handler,
                                                                         page_bridge_world);
  add_script(manager, isolated_bridge_script(host.invoke_key()), page_bridge_world);
  add_script(manager, std::string(linux_js::page_bridge_main), nullptr);
  for (const std::string& script : settings.user_scripts) add_script(manager, script, nullptr);
}

}  // namespace weft::linux_gtk
