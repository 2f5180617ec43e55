/*
 * Parses, compares and prints semantic versions. Parsing takes off the build metadata at the first
 * "+", then the pre-release at the first "-" of what is left. It then reads exactly three
 * dot-separated numbers. Comparison orders by major, minor and patch, then by the pre-release
 * identifiers, and ignores build metadata entirely.
 */
#include "weft/semver.h"

#include <algorithm>
#include <limits>

namespace weft {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool is_numeric(std::string_view identifier) {
  return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_digit);
}

Error version_error(std::string_view text, std::string_view reason) {
  return make_error("invalid semantic version \"" + std::string(text) + "\": " +
                    std::string(reason));
}

// Rejects empty or non-digit parts and leading zeros. Before each step it checks that
// value*10+digit stays within 64 bits, so "18446744073709551615" is accepted and
// "18446744073709551616" refused.
Result<std::uint64_t> parse_number(std::string_view part, std::string_view text) {
  if (!is_numeric(part)) return version_error(text, "expected a number");
  if (part.size() > 1 && part.front() == '0') return version_error(text, "leading zero");
  std::uint64_t value = 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (char c : part) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return version_error(text, "number too large");
    value = value * 10 + digit;
  }
  return value;
}

// Splits a dot-separated identifier list; every identifier must be non-empty and made of
// identifier characters. Pre-release identifiers that are numeric also may not have a leading
// zero; build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view list, bool pre_release,
                                                   std::string_view text) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = list.find('.', start);
    const std::string_view identifier =
        list.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty list and a leading, trailing or doubled dot all yield an empty identifier here, so
    // "1.0.0-" and "1.0.0-a..b" fail.
    if (identifier.empty()) return version_error(text, "empty identifier");
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
      return version_error(text, "invalid character in identifier");
    }
    if (pre_release && is_numeric(identifier) && identifier.size() > 1 &&
        identifier.front() == '0') {
      return version_error(text, "leading zero");
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) return identifiers;
    start = dot + 1;
  }
}

// Numeric identifiers have no leading zeros, so the longer one is the larger; alphanumeric ones
// compare by their bytes; a numeric identifier is lower than an alphanumeric one.
int compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  // For "9" against "10", both are numeric with lengths 1 and 2, so "9" is lower, where a byte
  // compare would rank it higher.
  if (a_numeric && a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compare_number(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::string join(const std::vector<std::string>& identifiers) {
  std::string out;
  for (const std::string& identifier : identifiers) {
    if (!out.empty()) out += '.';
    out += identifier;
  }
  return out;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view rest = text;
  SemVer version;

  // Build metadata is taken first because it may itself hold "-": in "1.0.0-rc+b-7" the build is
  // "b-7" and the pre-release is "rc".
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    auto identifiers = parse_identifiers(rest.substr(plus + 1), false, text);
    if (!identifiers) return identifiers.error();
    version.build = std::move(identifiers).value();
    rest = rest.substr(0, plus);
  }
  // The first "-" after the core starts the pre-release; later ones belong to its identifiers.
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto identifiers = parse_identifiers(rest.substr(dash + 1), true, text);
    if (!identifiers) return identifiers.error();
    version.pre_release = std::move(identifiers).value();
    rest = rest.substr(0, dash);
  }

  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return version_error(text, "expected MAJOR.MINOR.PATCH");
    }
    auto number = parse_number(rest.substr(0, dot), text);
    if (!number) return number.error();
    *parts[i] = *number;
    if (!last) rest = rest.substr(dot + 1);
  }
  return version;
}

int compare(const SemVer& a, const SemVer& b) {
  if (int order = compare_number(a.major, b.major)) return order;
  if (int order = compare_number(a.minor, b.minor)) return order;
  if (int order = compare_number(a.patch, b.patch)) return order;
  // A release is higher than any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  // Shared identifiers compare pairwise. When they all tie, the longer list is higher, so
  // 1.0.0-alpha is lower than 1.0.0-alpha.1.
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compare_identifier(a.pre_release[i], b.pre_release[i])) return order;
  }
  return compare_number(a.pre_release.size(), b.pre_release.size());
}

std::string to_string(const SemVer& version) {
  std::string out = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                    std::to_string(version.patch);
  // Pre-release and build lists are rejoined with dots after their separators, e.g. major 1,
  // pre-release ["rc","1"] and build ["b"] print as "1.0.0-rc.1+b".
  if (!version.pre_release.empty()) out += '-' + join(version.pre_release);
  if (!version.build.empty()) out += '+' + join(version.build);
  return out;
}

}  // namespace weft
