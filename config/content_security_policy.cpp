#include "content_security_policy.h"

#include <vector>

#include "deployment_settings.h"

namespace tessivar {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string> sources;
};

std::string https(std::string_view host) { return "https://" + std::string(host); }
std::string https_subdomains(std::string_view host) { return "https://*." + std::string(host); }
std::string wss(std::string_view host) { return "wss://" + std::string(host); }
std::string wss_subdomains(std::string_view host) { return "wss://*." + std::string(host); }

std::vector<Directive> directives(const PolicyHosts& hosts) {
  const std::string web = https(hosts.web_host);
  const std::string web_subdomains = https_subdomains(hosts.web_host);
  return {
      {"default-src", {"'self'", web, web_subdomains}},
      {"script-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'", web, web_subdomains}},
      {"style-src", {"'self'", "'unsafe-inline'", web, web_subdomains}},
      {"img-src", {"'self'", "data:", "blob:", "https:"}},
      {"media-src", {"'self'", "blob:", "https:"}},
      {"font-src", {"'self'", "data:", web, web_subdomains}},
      {"connect-src",
       {"'self'", web, web_subdomains, https_subdomains(hosts.storage_api_domain),
        https(hosts.release_host), https_subdomains(hosts.app_hosting_domain),
        wss(hosts.web_host), wss_subdomains(hosts.web_host)}},
      {"frame-src", {"'self'", web, web_subdomains}},
  };
}

}  // namespace

std::string content_security_policy(const PolicyHosts& hosts) {
  const std::vector<Directive> policy = directives(hosts);
  // Measured first so that the text is allocated once, at its exact length.
  std::size_t length = 2 * (policy.size() - 1);
  for (const Directive& directive : policy) {
    length += directive.name.size();
    for (const std::string& source : directive.sources) length += 1 + source.size();
  }
  std::string text;
  text.reserve(length);
  for (const Directive& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

std::string content_security_policy() {
  return content_security_policy({.web_host = deployment::web_host,
                                  .storage_api_domain = deployment::storage_api_domain,
                                  .release_host = deployment::release_host,
                                  .app_hosting_domain = deployment::app_hosting_domain});
}

}  // namespace tessivar
