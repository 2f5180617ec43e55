/*
 * Converts between UTF-8 and Windows wide text. It reads each wchar_t as a char16_t, which the
 * assert checks, and hands the units to the shared UTF-16 routines. widen and narrow give nothing
 * on invalid input, while narrow_lossy always gives back a string.
 */
#include "utf16.h"
#include "windows_services.h"

namespace weft::windows_services {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wide character is one UTF-16 unit");

// The view shares the string's memory, so the string must outlive it.
std::u16string_view as_utf16(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<std::wstring> widen(std::string_view utf8) {
  const std::optional<std::u16string> units = detail::utf8_to_utf16(utf8);
  if (!units) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(units->data()), units->size());
}

std::optional<std::string> narrow(std::wstring_view utf16) { return detail::utf16_to_utf8(as_utf16(utf16)); }

std::string narrow_lossy(std::wstring_view utf16) { return detail::utf16_to_utf8_lossy(as_utf16(utf16)); }

}  // namespace weft::windows_services
