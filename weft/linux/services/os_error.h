// A system error number in the shell's one wording of system failures.
#pragma once

#include <cstring>

#include "weft/result.h"

namespace weft::linux_services {

inline Error describe_os_error(int code) {
  char buffer[256];
  // The GNU strerror_r may answer with a static text instead of filling the buffer.
  return os_error(strerror_r(code, buffer, sizeof buffer), code);
}

}  // namespace weft::linux_services
