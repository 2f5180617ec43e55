#include "page_bridge_gtk.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>
#include <string_view>

#include "gobject_ptr.h"
#include "handed_answers_gtk.h"
#include "main_thread_gtk.h"
#include "own_content_scheme_gtk.h"
#include "weft/base64.h"
#include "weft/json.h"
#include "weft_linux_js.h"

namespace weft::linux_gtk {
namespace {

constexpr char bridge_key[] = "weft-page-bridge";

struct Bridge {
  detail::BackendHost* host;
  std::string window_label;
  std::string webview_label;
  GWeakRef view;
};

// The origin of a message from the view's top page: the message signal and a scheme request name
// no frame, so the bridge's world, which only the top frame has, reports its document's address,
// which the core holds against the address the view shows. Only that world has the invoke key,
// which the core checks too.
detail::PageOrigin page_origin(const Bridge& bridge, std::string_view page_url) {
  detail::PageOrigin origin;
  origin.window_label = bridge.window_label;
  origin.webview_label = bridge.webview_label;
  origin.url = std::string(page_url);
  return origin;
}

// Answers larger than this are not carried in the script reply itself but handed out (see
// HandedAnswers).
constexpr std::size_t inline_answer_limit = 64 * 1024;

// One page call awaiting its answer. Whatever happens to the answer callback (answered, dropped,
// destroyed on another thread), WebKit's reply object is answered once and released on the main
// thread.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {
    g_weak_ref_init(&view_, view);
  }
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
    g_weak_ref_clear(&view_);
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
  // A large reply text is taken by the bridge's world in pieces: {"pieces": <token>, "count": <n>}.
  JSCValue* page_value(std::string text) {
    if (text.size() > inline_answer_limit) {
      if (GObjectPtr<WebKitWebView> view = asking_view()) {
        const double count = static_cast<double>(HandedAnswers::piece_count(text.size()));
        JSCValue* object = object_with(
            "pieces", HandedAnswers::hand_out(view.get(), bytes_holding(std::move(text)), HandedAnswers::Way::in_pieces));
        GObjectPtr<JSCValue> pieces(jsc_value_new_number(context_, count));
        jsc_value_object_set_property(object, "count", pieces.get());
        return object;
      }
    }
    return text_value(bytes_holding(std::move(text)));
  }

  // The engine carries no binary value from here to the page (an ArrayBuffer arrives as an empty
  // object, a typed array as an object of numbered fields), so bytes go as base64 text, marked as
  // bytes by the object that holds it: {"base64": <text>}. The bridge's world makes them a
  // Uint8Array again.
  // Large ones are fetched instead, by a one-time address of the shell's own scheme:
  // {"fetch": <address>}.
  JSCValue* page_value(std::vector<std::uint8_t> content) {
    if (content.size() > inline_answer_limit) {
      if (GObjectPtr<WebKitWebView> view = asking_view()) {
        const std::string token =
            HandedAnswers::hand_out(view.get(), bytes_holding(std::move(content)), HandedAnswers::Way::fetched);
        return object_with("fetch", page_bridge_bytes_endpoint + token);
      }
    }
    std::string text = encode_base64(content);
    std::vector<std::uint8_t>().swap(content);
    return object_with("base64", std::move(text));
  }

  // The text is handed to the engine as it is held (taken over), without another copy here.
  JSCValue* text_value(GBytes* text) {
    JSCValue* value = jsc_value_new_string_from_bytes(context_, text);
    g_bytes_unref(text);
    return value;
  }

  // {<name>: <text>}.
  JSCValue* object_with(const char* name, std::string text) {
    GObjectPtr<JSCValue> value(text_value(bytes_holding(std::move(text))));
    JSCValue* object = jsc_value_new_object(context_, nullptr, nullptr);
    jsc_value_object_set_property(object, name, value.get());
    return object;
  }

  // The web view whose page asked, while it is there.
  GObjectPtr<WebKitWebView> asking_view() {
    return GObjectPtr<WebKitWebView>(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  GWeakRef view_{};
};

// A script message's text as the engine's UTF-8, held rather than copied, and read as the bridge's
// world writes it: the invoke key, a line break, the page's address, a line break and the message
// text. Neither the key nor a serialised address holds a line break.
class ScriptMessage {
 public:
  explicit ScriptMessage(JSCValue* message) {
    if (!jsc_value_is_string(message)) return;
    bytes_ = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_, &size));
    const std::string_view text = data ? std::string_view(data, size) : std::string_view();
    const std::size_t key_end = text.find('\n');
    if (key_end == std::string_view::npos) return;
    const std::size_t url_end = text.find('\n', key_end + 1);
    if (url_end == std::string_view::npos) return;
    key_ = text.substr(0, key_end);
    page_url_ = text.substr(key_end + 1, url_end - key_end - 1);
    body_ = text.substr(url_end + 1);
    complete_ = true;
  }
  ScriptMessage(const ScriptMessage&) = delete;
  ScriptMessage& operator=(const ScriptMessage&) = delete;
  ~ScriptMessage() {
    if (bytes_) g_bytes_unref(bytes_);
  }
  bool complete() const { return complete_; }
  std::string_view key() const { return key_; }
  std::string_view page_url() const { return page_url_; }
  std::string_view body() const { return body_; }

 private:
  GBytes* bytes_ = nullptr;
  bool complete_ = false;
  std::string_view key_, page_url_, body_;
};

gboolean refuse(WebKitScriptMessageReply* reply, const char* why) {
  webkit_script_message_reply_return_error_message(reply, why);
  return TRUE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& bridge = *static_cast<Bridge*>(data);
  const ScriptMessage text(message);
  if (!text.complete()) return refuse(reply, "the message did not come from the page bridge");
  GObjectPtr<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&bridge.view)));
  if (!view) return refuse(reply, "the web view is gone");
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), view.get());
  bridge.host->on_page_message(page_origin(bridge, text.page_url()), text.key(), text.body(),
                               [pending](detail::PageReply answer) { pending->answer(std::move(answer)); });
  return TRUE;
}

// Answers a request of the bridge's address with `body` (taken over): bytes, or the JSON text of
// a reply, held by the response and let go when the engine has read it. Only `allowed_origin`,
// the calling page's, may read it.
void finish_with(WebKitURISchemeRequest* request, GBytes* body, bool bytes, const char* allowed_origin) {
  std::vector<std::pair<const char*, std::string>> extra = {{"Cache-Control", "no-store"}};
  if (allowed_origin && *allowed_origin) extra.emplace_back("Access-Control-Allow-Origin", allowed_origin);
  finish_with_body(request, body, bytes ? "application/octet-stream" : "application/json", extra);
}

void finish_with(WebKitURISchemeRequest* request, detail::PageReply answer, const std::string& allowed_origin) {
  const bool bytes = std::holds_alternative<std::vector<std::uint8_t>>(answer);
  GBytes* body = std::visit([](auto& content) { return bytes_holding(std::move(content)); }, answer);
  finish_with(request, body, bytes, allowed_origin.c_str());
}

// A bytes request awaiting its answer; like PendingReply, it answers WebKit's request once, on the
// main thread, whatever happens to the answer callback.
class PendingRequest : public std::enable_shared_from_this<PendingRequest> {
 public:
  PendingRequest(WebKitURISchemeRequest* request, std::string allowed_origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), allowed_origin_(std::move(allowed_origin)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ~PendingRequest() {
    WebKitURISchemeRequest* request = std::exchange(request_, nullptr);
    if (!request) return;
    auto release = [request] {
      fail(request, "the call was dropped without an answer");
      g_object_unref(request);
    };
    if (is_main_thread()) release();
    else post_to_main_thread(release);
  }

  static void fail(WebKitURISchemeRequest* request, const char* why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }

  void answer(detail::PageReply answer) {
    if (!is_main_thread()) {
      post_to_main_thread(
          [self = shared_from_this(), answer = std::move(answer)]() mutable { self->answer(std::move(answer)); });
      return;
    }
    GObjectPtr<WebKitURISchemeRequest> request(std::exchange(request_, nullptr));
    if (!request) return;
    finish_with(request.get(), std::move(answer), allowed_origin_);
  }

 private:
  WebKitURISchemeRequest* request_;
  std::string allowed_origin_;
};

// A header's percent-encoded text, decoded; nothing when it is missing or not valid.
std::optional<std::string> encoded_header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  GBytes* decoded = g_uri_unescape_bytes(value, -1, nullptr, nullptr);
  if (!decoded) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(decoded, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(decoded);
  return text;
}

// The request's body, read once into the buffer the call keeps; refused past the bytes limit.
Result<std::vector<std::uint8_t>> request_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers) {
  std::vector<std::uint8_t> bytes;
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return bytes;
  const goffset announced = headers ? soup_message_headers_get_content_length(headers) : 0;
  constexpr std::size_t chunk = std::size_t{1} << 20;
  std::size_t filled = 0;
  // One byte past the announced length, so the read that finds the end needs no larger buffer.
  bytes.resize(announced > 0 && static_cast<std::size_t>(announced) <= detail::max_page_bytes
                   ? static_cast<std::size_t>(announced) + 1
                   : chunk);
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > detail::max_page_bytes) break;
      bytes.resize(bytes.size() + std::max(chunk, bytes.size() / 2));
    }
    GError* error = nullptr;
    const gssize count = g_input_stream_read(stream.get(), bytes.data() + filled, bytes.size() - filled, nullptr, &error);
    if (count < 0) {
      Error failed = make_error(std::string("the bytes could not be read: ") + error->message);
      g_error_free(error);
      return failed;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > detail::max_page_bytes) {
    return make_error("the bytes are larger than " + std::to_string(detail::max_page_bytes) + " bytes");
  }
  bytes.resize(filled);
  return bytes;
}

// A fetch of bytes handed out by address: answered once, to the view they were handed to.
void serve_handed_bytes(WebKitURISchemeRequest* request, std::string_view token) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  GBytes* bytes = method && std::strcmp(method, "GET") == 0 && view ? HandedAnswers::take(token, view) : nullptr;
  if (!bytes) return PendingRequest::fail(request, "no such answer");
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  finish_with(request, bytes, true, headers ? soup_message_headers_get_one(headers, "Origin") : nullptr);
}

// The bridge's world asks for the next piece of a reply text handed out to its view.
gboolean on_piece_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                          gpointer data) {
  auto& bridge = *static_cast<Bridge*>(data);
  GObjectPtr<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&bridge.view)));
  if (!view || !jsc_value_is_string(message)) return refuse(reply, "no such answer");
  GCharPtr token(jsc_value_to_string(message));
  GBytes* piece = HandedAnswers::take_piece(token.get(), view.get());
  if (!piece) return refuse(reply, "no such answer");
  GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(jsc_value_get_context(message), piece));
  g_bytes_unref(piece);
  webkit_script_message_reply_return_value(reply, value.get());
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
  const auto fill = [&source](const std::string& placeholder, const std::string& value) {
    source.replace(source.find(placeholder), placeholder.size(), Json(value).dump());
  };
  fill("\"__WEFT_INVOKE_KEY__\"", invoke_key);
  fill("\"__WEFT_BYTES_ENDPOINT__\"", page_bridge_bytes_endpoint);
  return source;
}

}  // namespace

bool serve_page_bridge_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !std::string_view(uri).starts_with(page_bridge_bytes_endpoint)) return false;
  const std::string_view token = std::string_view(uri).substr(std::strlen(page_bridge_bytes_endpoint));
  if (!token.empty()) {
    serve_handed_bytes(request, token);
    return true;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) {
    PendingRequest::fail(request, "the page bridge takes messages only");
    return true;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* bridge = view ? static_cast<Bridge*>(g_object_get_data(G_OBJECT(view), bridge_key)) : nullptr;
  if (!bridge) {
    PendingRequest::fail(request, "the web view has no page bridge");
    return true;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* key = headers ? soup_message_headers_get_one(headers, "X-Weft-Key") : nullptr;
  const std::optional<std::string> message = encoded_header(headers, "X-Weft-Message");
  const std::optional<std::string> page_url = encoded_header(headers, "X-Weft-Page");
  if (!key || !message || !page_url) {
    PendingRequest::fail(request, "the message did not come from the page bridge");
    return true;
  }
  const detail::PageOrigin origin = page_origin(*bridge, *page_url);
  Result<std::vector<std::uint8_t>> bytes = request_body(request, headers);
  if (!bytes) {
    PendingRequest::fail(request, bytes.error().message.c_str());
    return true;
  }
  const char* allowed = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  auto pending = std::make_shared<PendingRequest>(request, allowed ? allowed : "");
  bridge->host->on_page_bytes_message(origin, key, *message, std::move(*bytes),
                                      [pending](detail::PageReply answer) { pending->answer(std::move(answer)); });
  return true;
}

void install_page_bridge(WebKitWebView* view, detail::BackendHost& host, const PageBridgeSettings& settings) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* bridge = new Bridge{&host, settings.window_label, settings.webview_label, {}};
  g_weak_ref_init(&bridge->view, view);
  g_object_set_data(G_OBJECT(view), bridge_key, bridge);
  const std::string signal = std::string("script-message-with-reply-received::") + page_bridge_handler;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), bridge,
                        [](gpointer data, GClosure*) {
                          auto* owned = static_cast<Bridge*>(data);
                          if (GObjectPtr<GObject> view{static_cast<GObject*>(g_weak_ref_get(&owned->view))}) {
                            g_object_set_data(view.get(), bridge_key, nullptr);
                          }
                          g_weak_ref_clear(&owned->view);
                          delete owned;
                        },
                        GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, page_bridge_handler,
                                                                         page_bridge_world);
  // The bridge itself goes with the message handler above.
  const std::string piece_signal = std::string("script-message-with-reply-received::") + page_bridge_piece_handler;
  g_signal_connect(manager, piece_signal.c_str(), G_CALLBACK(on_piece_message), bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, page_bridge_piece_handler,
                                                                         page_bridge_world);
  add_script(manager, isolated_bridge_script(host.invoke_key()), page_bridge_world);
  add_script(manager, std::string(linux_js::page_bridge_main), nullptr);
  for (const std::string& script : settings.user_scripts) add_script(manager, script, nullptr);
}

}  // namespace weft::linux_gtk
