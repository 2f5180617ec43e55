#include <string>

#include "page_commands.h"

namespace tessivar {

// The file's bytes are encoded as they are read, straight into the reply: the file is held only
// as its answer's text, never whole as bytes as well.
void cmd_read_dropped_file(weft::Invocation& call) {
  const weft::Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);
  weft::Base64Answer answer;
  if (weft::Status read = call.app().services().read_whole_file(*path, answer); !read) {
    return call.reject("read " + *path + ": " + read.error().message);
  }
  call.resolve_base64(std::move(answer));
}

}  // namespace tessivar
