// Domain to ASCII for URL hosts: UTS #46 through ICU, nontransitional, with the bidi and joiner
// rules, and without the hyphen checks, the STD3 rules and the DNS length checks.
#include <unicode/uidna.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "split_text.h"
#include "url_internal.h"

namespace weft::url_detail {

namespace {

// ICU releases before 76 (Debian 12 has 72) carry older UTS #46 data: since then these code
// points, which such an ICU refuses or maps otherwise, have become mapped or ignored. Mapping
// them first gives the current result with any ICU, as every target is valid in both versions.
struct NewMapping {
  char32_t first;
  char32_t last;
  char32_t mapped_first;  // the first's target; the range maps onto consecutive code points
};
constexpr NewMapping kNewMappings[] = {
    {0x04C0, 0x04C0, 0x04CF},    // Cyrillic palochka to its small letter
    {0x10A0, 0x10C5, 0x2D00},    // Georgian capitals to Nuskhuri
    {0x10C7, 0x10C7, 0x2D27},    {0x10CD, 0x10CD, 0x2D2D},
    {0x1E9E, 0x1E9E, 0x00DF},    // capital sharp s to sharp s, no longer to "ss"
    {0x2132, 0x2132, 0x214E},    {0x2183, 0x2183, 0x2184},
    {0x2F868, 0x2F868, 0x36FC},  // CJK compatibility ideographs to their unified ones
    {0x2F874, 0x2F874, 0x5F53},  {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},  {0x2F9BF, 0x2F9BF, 0x45D7},
};
struct IgnoredRange {
  char32_t first;
  char32_t last;
};
constexpr IgnoredRange kNewlyIgnored[] = {
    {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x3164, 0x3164}, {0xFFA0, 0xFFA0}, {0x1D173, 0x1D17A},
};

std::string with_new_mappings(const std::u32string& domain) {
  std::string out;
  for (char32_t c : domain) {
    bool ignored = false;
    for (const IgnoredRange& range : kNewlyIgnored) ignored |= c >= range.first && c <= range.last;
    if (ignored) continue;
    for (const NewMapping& mapping : kNewMappings) {
      if (c >= mapping.first && c <= mapping.last) {
        c = mapping.mapped_first + (c - mapping.first);
        break;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lowercase(label.substr(0, 4)) == "xn--";
}

bool has_ace_label(std::string_view domain) {
  for (const std::string_view label : detail::split_on(domain, '.')) {
    if (starts_with_ace_prefix(label)) return true;
  }
  return false;
}

const UIDNA* url_idna() {
  struct Closer {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
  };
  // Immutable once open, so every thread shares it.
  static const std::unique_ptr<UIDNA, Closer> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const std::uint32_t options =
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;
    UIDNA* opened = uidna_openUTS46(options, &status);
    return std::unique_ptr<UIDNA, Closer>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
}

// The errors of the hyphen and DNS length checks, which URLs leave off. ICU always runs the
// hyphen checks, so their errors are set aside here.
constexpr std::uint32_t kErrorsUrlsAllow =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using IdnaConversion = std::int32_t (*)(const UIDNA*, const char*, std::int32_t, char*,
                                        std::int32_t, UIDNAInfo*, UErrorCode*);

// Runs one of ICU's UTF-8 conversions, growing the output once when it does not fit.
std::optional<std::string> convert(IdnaConversion conversion, const UIDNA* idna,
                                   std::string_view input) {
  std::string output(input.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        conversion(idna, input.data(), static_cast<std::int32_t>(input.size()), output.data(),
                   static_cast<std::int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      output.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kErrorsUrlsAllow) != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    return output;
  }
  return std::nullopt;
}

// Without the hyphen checks a label must not begin with "xn--" once decoded, a rule that older
// ICU releases lack. Only a label that starts "xn--xn--" can decode to such a start.
bool has_label_decoding_to_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  for (const std::string_view label : detail::split_on(ascii, '.')) {
    if (label.substr(0, 8) != "xn--xn--") continue;
    const std::optional<std::string> decoded = convert(uidna_labelToUnicodeUTF8, idna, label);
    if (!decoded || starts_with_ace_prefix(*decoded)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> domain_to_ascii(const std::u32string& domain) {
  const std::string utf8 = with_new_mappings(domain);
  // For plain ASCII labels UTS #46 comes down to lower-casing.
  if (is_ascii(utf8) && !has_ace_label(utf8)) return ascii_lowercase(utf8);
  const UIDNA* idna = url_idna();
  if (idna == nullptr) return std::nullopt;
  const std::optional<std::string> ascii = convert(uidna_nameToASCII_UTF8, idna, utf8);
  if (!ascii || has_label_decoding_to_ace_prefix(idna, *ascii)) return std::nullopt;
  return ascii;
}

}  // namespace weft::url_detail
