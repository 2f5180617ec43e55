#include <string>

#include "page_commands.h"

namespace tessivar {

// The bytes go to the bridge as they are read: it writes their base64 straight into the reply,
// so the file is held once as bytes and once as its answer, never copied between.
void cmd_read_dropped_file(weft::Invocation& call) {
  const weft::Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);
  weft::Result<std::vector<std::uint8_t>> bytes = call.app().services().read_whole_file(*path);
  if (!bytes) return call.reject("read " + *path + ": " + bytes.error().message);
  call.resolve_base64(std::move(bytes).value());
}

}  // namespace tessivar
