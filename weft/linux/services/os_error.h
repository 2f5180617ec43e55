// The description of a system error as the shell words it everywhere: the system's message, then
// the code, so a reader can look the code up.
#pragma once

#include <cstring>
#include <string>

namespace weft::linux_services {

inline std::string describe_os_error(int code) {
  char buffer[256];
  // The GNU strerror_r may answer with a static text instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  std::string text = message;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
    text.pop_back();
  }
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace weft::linux_services
