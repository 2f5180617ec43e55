// The host parser of URLs: domains (through IDNA), IPv4 in all its number forms, IPv6 with
// compression on output, and the opaque hosts of non-special schemes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "split_text.h"
#include "url_internal.h"

namespace weft::url_detail {

namespace {

// The explicit length of 17 is needed because the set begins with a NUL; built from the literal
// alone, the view would be empty.
constexpr std::string_view kForbiddenHostCodePoints{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_host_code_point(char32_t c) {
  // Only ASCII can be forbidden. Testing c < 0x80 first keeps the cast to char from folding a
  // wider code point onto one of these bytes.
  return c < 0x80 && kForbiddenHostCodePoints.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(char32_t c) {
  // Domains add the C0 controls, '%' and DEL to the host set.
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// One part of an IPv4 address: decimal, octal after a leading "0", or hexadecimal after "0x".
// Values past 2^32 are held at 2^32 + 1, which every caller treats as too large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  // A lone "0" stays decimal. "0x" with nothing after it leaves empty text, which the loop accepts
  // as 0. For example, "0x1F" gives 31 and "010" gives 8, while "08" fails because 8 is not an
  // octal digit.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kTooLarge = (std::uint64_t{1} << 32) + 1;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit_value(static_cast<unsigned char>(c));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    // Clamping keeps value * radix within 64 bits: at most (2^32 + 1) * 16.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = detail::split_on(domain, '.');
  // A trailing dot leaves an empty last part, which is dropped so that "1.2.3.4." still counts. A
  // domain that is only empty has no number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (const char c : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
  // A last label such as "0x1f" also counts, so "example.0x1f" goes to the IPv4 parser and fails
  // there instead of passing as a domain.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

std::optional<std::string> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = detail::split_on(input, '.');
  // One trailing dot is allowed and dropped.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every part except the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills the bytes the earlier parts left. With two parts the limit is 2^24, so
  // "127.1" gives (127 << 24) + 1, which is 127.0.0.1. A clamped 2^32 + 1 exceeds every limit.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return serialize_ipv4(static_cast<std::uint32_t>(address));
}

using Ipv6Address = std::array<std::uint16_t, 8>;

std::optional<Ipv6Address> parse_ipv6(const std::u32string& input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Past the end, at() gives 0xFFFFFFFF, which no check below matches, so lookahead needs no
  // bounds tests.
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };

  // A leading colon must be the start of "::". Both piece_index and compress become 1, which
  // leaves piece 0 zero.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (pointer < input.size()) {
    if (piece_index == 8) return std::nullopt;
    // A colon here follows one already consumed, so it is the second colon of "::". The increment
    // skips a piece, so "::" always stands for at least one zero piece, and a second "::" fails.
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // Up to four hex digits form a piece. A fifth digit is left for the checks below, where it
    // fails.
    while (length < 4 && hex_digit_value(at(pointer)) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // On a dot, the digits just read are read again as the first decimal number of an embedded
      // IPv4 address.
      pointer -= static_cast<std::size_t>(length);
      // The four numbers need two pieces, so at most six pieces may come before them.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (pointer < input.size()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const unsigned number = at(pointer) - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers fill one piece: 192 then 168 give 0xC0A8.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single trailing colon fails.
      if (pointer >= input.size()) return std::nullopt;
    } else if (pointer < input.size()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces after "::" to the end. For "1::2", the 1 lands at index 0, compress is 2
    // and the 2 lands at index 2. Swaps is then 1, so piece 2 moves to index 7, giving
    // 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Without "::", exactly eight pieces are required.
    return std::nullopt;
  }
  return address;
}

// The first longest run of two or more zero pieces is written as "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // longest starts at 1, so a single zero piece is never compressed. The strict > keeps the first
  // of two equal runs.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At index 0, "::" also stands in for the separator before it; elsewhere the previous piece
      // already wrote one colon. ignore_zero then skips the rest of the run, so zeros at the end
      // give "[1::]".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      // Leading zeros are skipped, but the last digit is always written, so a zero piece prints
      // "0".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out.push_back(kHex[digit]);
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  // The check runs over code points, while the untouched UTF-8 input is what gets percent-encoded.
  for (const char32_t c : decode_utf8(input)) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    // Only the text between the brackets goes to the IPv6 parser. The result comes back bracketed
    // and compressed.
    const std::optional<Ipv6Address> address =
        parse_ipv6(decode_utf8(input.substr(1, input.size() - 2)));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // Non-special schemes keep the host opaque, with no IDNA processing and no IPv4 parsing.
  if (!is_special) return parse_opaque_host(input);

  // Decoding again turns bytes that percent-decoding made invalid into U+FFFD.
  const std::optional<std::string> ascii_domain = domain_to_ascii(decode_utf8(percent_decode(input)));
  // An empty result fails, so a host made only of ignored code points is rejected.
  if (!ascii_domain || ascii_domain->empty()) return std::nullopt;
  for (const char c : *ascii_domain) {
    // This check runs on the ASCII result, after percent-decoding and IDNA mapping, so a "%2F"
    // that decoded to "/" is caught here.
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_a_number(*ascii_domain)) return parse_ipv4(*ascii_domain);
  return ascii_domain;
}

}  // namespace weft::url_detail
