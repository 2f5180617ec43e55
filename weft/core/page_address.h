// The address of the page a web view shows, read once when the backend reports it. Every call
// the page makes is decided against this record, so a call parses nothing.
#pragma once

#include <optional>
#include <string>

#include "weft/url_pattern.h"

namespace weft::detail {

class PageAddress {
 public:
  explicit PageAddress(std::string text);

  // The address as the web view reported it.
  const std::string& text() const { return text_; }
  // The shell's own content.
  bool local() const { return local_; }
  // Nothing when the parser rejects the address: no remote grant matches such a page.
  const UrlComponents* url() const { return url_ ? &*url_ : nullptr; }

 private:
  std::string text_;
  bool local_;
  std::optional<UrlComponents> url_;
};

}  // namespace weft::detail
