/*
 * Names the release-manifest target for the processor this was built for. Any other processor
 * fails to compile.
 */
#include "windows_services.h"

namespace weft::windows_services {

std::string current_update_target() {
#if defined(__x86_64__)
  return "windows-x86_64";
#elif defined(__aarch64__)
  return "windows-aarch64";
#else
#error "no release-manifest target for this processor"
#endif
}

}  // namespace weft::windows_services
