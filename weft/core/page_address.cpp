/*
 * Records the address text, whether it is own content, and its parsed form; a failed parse leaves
 * url_ empty.
 */
#include "page_address.h"

#include "weft/own_content.h"
#include "weft/url.h"

namespace weft::detail {

PageAddress::PageAddress(std::string text) : text_(std::move(text)), local_(is_own_content_url(text_)) {
  Result<Url> url = parse_url(text_);
  if (url) url_.emplace(*url);
}

}  // namespace weft::detail
