/*
 * Answers requests of the shell's scheme. Page bridge addresses are passed to
 * serve_page_bridge_request first, and other own-content addresses are served from the context's
 * assets under a content security policy chosen per view. set_own_content_policy stores that
 * policy on the view as object data, and views without one use the configured policy.
 * finish_with_body turns a body into a 200 response with a memory stream and full headers.
 */
#include "own_content_scheme_gtk.h"

#include <libsoup/soup.h>

#include "gobject_ptr.h"
#include "page_bridge_gtk.h"
#include "weft/context.h"
#include "weft/own_content.h"

namespace weft::linux_gtk {
namespace {

constexpr char policy_key[] = "weft-own-content-policy";

void finish_not_found(WebKitURISchemeRequest* request, const char* uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the application: %s", uri);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The request may have no view; then, or when none was set for the view, the config's policy
// applies.
std::string policy_for(WebKitURISchemeRequest* request, const detail::BackendHost& host) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (view) {
    if (const auto* policy = static_cast<const std::string*>(g_object_get_data(G_OBJECT(view), policy_key))) {
      return *policy;
    }
  }
  return host.context().config.content_security_policy;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  // Bridge addresses share this scheme, so they are claimed before the own-content check.
  if (serve_page_bridge_request(request)) return;
  const auto& host = *static_cast<const detail::BackendHost*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const AssetAccess* assets = host.context().assets.get();
  // Without assets, every own-content address is answered as not found.
  if (!is_own_content_url(uri) || !assets) return finish_not_found(request, uri);
  std::optional<OwnContentResponse> response =
      serve_own_content(*assets, policy_for(request, host), webkit_uri_scheme_request_get_path(request));
  if (!response) return finish_not_found(request, uri);

  std::vector<std::pair<const char*, std::string>> extra;
  // The header is sent only when serve_own_content gives a policy.
  if (response->content_security_policy) extra.emplace_back("Content-Security-Policy", *response->content_security_policy);
  finish_with_body(request, bytes_holding(std::move(response->body)), response->content_type.c_str(), extra);
}

}  // namespace

void register_own_content_scheme(WebKitWebContext* context, detail::BackendHost& host) {
  const std::string scheme(own_content_scheme);
  // The host is passed without a destroy function, so it must outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // A page of another origin reads a response of this scheme only where the response allows it,
  // as the page bridge's replies to bytes messages do; the shell's content allows no other origin.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void finish_with_body(WebKitURISchemeRequest* request, GBytes* body, const char* content_type,
                      const std::vector<std::pair<const char*, std::string>>& extra) {
  // The length is read before our reference is dropped; the stream keeps its own reference to the
  // bytes.
  const auto length = static_cast<gint64>(g_bytes_get_size(body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, content_type, nullptr);
  for (const auto& [name, value] : extra) soup_message_headers_append(headers, name, value.c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void set_own_content_policy(WebKitWebView* view, const std::string& policy) {
  // GLib deletes the previous string when the key is set again, and the last one when the view is
  // finalised.
  g_object_set_data_full(G_OBJECT(view), policy_key, new std::string(policy),
                         [](gpointer owned) { delete static_cast<std::string*>(owned); });
}

}  // namespace weft::linux_gtk
