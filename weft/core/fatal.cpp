/*
 * Builds OS error values, and ends the process on unrecoverable errors after writing the message
 * to stderr and flushing it.
 */
#include <cstdio>
#include <cstdlib>

#include "weft/result.h"

namespace weft {

Error os_error(std::string_view system_description, int code) {
  std::string text(system_description);
  // Trailing whitespace is trimmed first, so a description "Access denied.\r\n" with code 5
  // becomes "Access denied. (os error 5)".
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
  text += " (os error " + std::to_string(code) + ")";
  return Error{std::move(text), code};
}

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

namespace detail {

void fatal_unwrap(const Error& error, const char* file, int line) {
  fatal("called `Result::unwrap()` on an `Err` value: " + error.message + " at " + file + ":" + std::to_string(line));
}

}  // namespace detail
}  // namespace weft
