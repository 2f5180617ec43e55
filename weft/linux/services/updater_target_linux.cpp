/*
 * Names the release-manifest target for the processor this is compiled for; any other processor
 * stops the build.
 */
#include "linux_services.h"

namespace weft::linux_services {

std::string current_update_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "no release-manifest target for this processor"
#endif
}

}  // namespace weft::linux_services
