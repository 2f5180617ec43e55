// UTF-16 text, as the Windows calls take and give it, to and from UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weft::detail {

// Nothing when the bytes are not valid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes);
// Nothing when the units hold an unpaired surrogate: such text is not valid Unicode.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);
// Each unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

}  // namespace weft::detail
