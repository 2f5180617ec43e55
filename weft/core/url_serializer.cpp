// The serialisation of a URL and of each of its parts.
#include <string>

#include "url_internal.h"
#include "weft/url.h"

namespace weft {

void Url::serialize() {
  std::string out = protocol();
  if (host_) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += host();
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Without "/." the path "//x" would read back as the host "x".
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  href_ = std::move(out);
}

std::string Url::href_without_fragment() const {
  if (!fragment_) return href_;
  return href_.substr(0, href_.size() - fragment_->size() - 1);
}

std::string Url::protocol() const { return scheme_ + ":"; }

bool Url::is_special() const { return url_detail::find_special_scheme(scheme_) != nullptr; }

std::string Url::host() const {
  if (!host_) return "";
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::pathname() const {
  if (opaque_path_) return *opaque_path_;
  std::string out;
  for (const std::string& segment : path_) out += "/" + segment;
  return out;
}

std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : ""; }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : ""; }

// A blob URL has the origin of the URL in its path when that one is http or https; file URLs
// and all other schemes have opaque origins.
std::string Url::origin() const {
  if (scheme_ == "blob") {
    const Result<Url> inner = parse_url(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme_ == "file") return "null";
  return scheme_ + "://" + host();
}

}  // namespace weft
