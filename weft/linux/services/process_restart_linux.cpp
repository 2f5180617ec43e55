#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "process_services.h"
#include "weft/result.h"

namespace weft::detail {

// The running program's own file, whatever name it was started under.
void restart_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  fatal(std::string("unable to restart the application: ") + std::strerror(errno));
}

}  // namespace weft::detail
