#include <fstream>
#include <iterator>

#include "process_services.h"

namespace weft::detail {

// The kernel keeps the arguments as it received them, each ended by a NUL byte.
std::vector<std::string> read_process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string::size_type start = 0;
  while (start < raw.size()) {
    std::string::size_type end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return args;
}

}  // namespace weft::detail
