// Semantic versions (SemVer 2.0.0): parsing, precedence and the canonical text.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"

namespace weft {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"
};

// Parses the whole text as "MAJOR.MINOR.PATCH[-PRE][+BUILD]". Numeric parts and numeric
// pre-release identifiers have no leading zeros and must fit in 64 bits; identifiers are
// non-empty and made of [0-9A-Za-z-].
Result<SemVer> parse_semver(std::string_view text);

// Precedence: negative, zero or positive. Build metadata takes no part in it, so two versions
// that differ only in their build metadata compare equal (an equivalence, hence weak ordering).
int compare(const SemVer& a, const SemVer& b);

inline bool operator==(const SemVer& a, const SemVer& b) { return compare(a, b) == 0; }
inline std::weak_ordering operator<=>(const SemVer& a, const SemVer& b) {
  return compare(a, b) <=> 0;
}

// The canonical text, build metadata included.
std::string to_string(const SemVer& version);

}  // namespace weft
