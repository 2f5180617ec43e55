/*
 * Describes the running system from uname: the kernel release becomes the version and the machine
 * name the arch, with amd64 and arm64 given as x86_64 and aarch64. The other fields are fixed
 * Linux values.
 */
#include <sys/utsname.h>

#include "linux_services.h"

namespace weft::linux_services {
namespace {

std::string machine_arch(const utsname& system) {
  const std::string machine = system.machine;
  if (machine == "amd64") return "x86_64";
  if (machine == "arm64") return "aarch64";
  return machine;
}

}  // namespace

OsInfo read_os_info() {
  utsname system{};
  const bool known = ::uname(&system) == 0;
  return OsInfo{
      .eol = "\n",
      .os_type = "linux",
      .platform = "linux",
      .family = "unix",
      .version = known ? system.release : "Unknown",
      .arch = known ? machine_arch(system) : "unknown",
      .exe_extension = "",
  };
}

}  // namespace weft::linux_services
