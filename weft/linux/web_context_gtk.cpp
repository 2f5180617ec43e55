#include "web_context_gtk.h"

#include <string>

#include "own_content_scheme_gtk.h"
#include "weft/context.h"

namespace weft::linux_gtk {
namespace {

// The engine keeps cookies, storage and cache in folders named after the application; without
// an identifier (a test host) nothing is kept at all.
GObjectPtr<WebKitWebsiteDataManager> profile_for(const std::string& identifier) {
  if (identifier.empty()) return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
  GCharPtr data(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
  return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
      "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
}

#ifdef WEFT_TRUSTED_TEST_CERTIFICATE
// Test builds only: the end-to-end tests serve the web host from loopback with a certificate of
// their own. The product is built without this definition and trusts nothing extra.
Status trust_test_certificate(WebKitWebContext* context) {
  GError* error = nullptr;
  GObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_file(WEFT_TRUSTED_TEST_CERTIFICATE, &error));
  if (!certificate) {
    std::string message = std::string("test certificate ") + WEFT_TRUSTED_TEST_CERTIFICATE + ": " + error->message;
    g_error_free(error);
    return make_error(std::move(message));
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), WEFT_TRUSTED_TEST_HOST);
  return {};
}
#endif

}  // namespace

Result<GObjectPtr<WebKitWebContext>> create_web_context(detail::BackendHost& host) {
  GObjectPtr<WebKitWebsiteDataManager> profile = profile_for(host.context().config.identifier);
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(profile.get()));
  register_own_content_scheme(context.get(), host);
#ifdef WEFT_TRUSTED_TEST_CERTIFICATE
  if (Status trusted = trust_test_certificate(context.get()); !trusted) return trusted.error();
#endif
  return context;
}

}  // namespace weft::linux_gtk
