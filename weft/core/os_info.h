// The operating-system values the "os" facility hands to every page; read once, at registration.
#pragma once

#include <string>

namespace weft::detail {

struct OsInfo {
  std::string eol;
  std::string os_type;
  std::string platform;
  std::string family;
  std::string version;  // "Unknown" when the system cannot say
  std::string arch;
  std::string exe_extension;
};

OsInfo read_os_info();

}  // namespace weft::detail
