// The content security policy of the pages the shell serves from the application's assets.
#pragma once

#include <string>
#include <string_view>

namespace tessivar {

// The hosts the policy lets pages reach.
struct PolicyHosts {
  std::string_view web_host;            // the product's web origin is https:// and this host
  std::string_view storage_api_domain;  // any subdomain of it, over https
  std::string_view release_host;        // the release manifest's storage host
  std::string_view app_hosting_domain;  // any subdomain of it, over https
};

// Eight directives, "; " between them; each is its name and its sources, blank-separated.
std::string content_security_policy(const PolicyHosts& hosts);

// The policy for this build's deployment hosts.
std::string content_security_policy();

}  // namespace tessivar
