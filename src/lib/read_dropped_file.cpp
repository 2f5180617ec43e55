#include <new>
#include <string>

#include "page_commands.h"
#include "weft/base64.h"

namespace tessivar {

void cmd_read_dropped_file(weft::Invocation& call) {
  const weft::Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);

  std::string text;
  {
    const weft::Result<std::vector<std::uint8_t>> bytes = call.app().services().read_whole_file(*path);
    if (!bytes) return call.reject("read " + *path + ": " + bytes.error().message);
    // The text is a third larger than the content; a file that fits may still not fit twice.
    try {
      text = weft::encode_base64(*bytes);
    } catch (const std::bad_alloc&) {
      return call.reject("read " + *path + ": out of memory");
    }
  }
  call.resolve(weft::Json(std::move(text)));
}

}  // namespace tessivar
