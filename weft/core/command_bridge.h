// The native side of the command bridge: the invoke key that came with a page message is checked,
// the message read, its command key checked against the access table for the page it came from,
// and only then dispatched to the application's handler or a facility's command. Every message
// is answered exactly once.
//
// A page message is JSON text:
//   {"cmd": <command key>, "args": <object of arguments>}
// where the arguments may instead be the bytes marker {"$weft_bytes": <base64 text>} for a call
// whose body is raw bytes. Large bytes travel beside the text instead, as the message's own bytes
// part: then the arguments are absent (the bytes are the call's body) or an object (the bytes go
// with them, as a file's content does). The command key is an application command's bare name
// ("cmd_target_url") or "plugin:<facility>|<command>". The reply is JSON text:
//   {"ok": true, "value": <json>}  or  {"ok": false, "error": <json>},
// or, for a call resolved with bytes, the bytes themselves (see PageReply).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "weft/json.h"
#include "weft/result.h"

namespace weft::detail {

class AppCore;

inline constexpr std::string_view bytes_marker_key = "$weft_bytes";

struct PageMessage {
  std::string command_key;
  Json args = Json::object();
  bool has_args = false;  // the message gave an object of arguments
  std::optional<std::vector<std::uint8_t>> bytes;
};

// The message's content once its shape is right.
Result<PageMessage> parse_page_message(std::string_view body);

// "plugin:NAME|cmd" split into its facility and command; an app command has no facility.
struct CommandKey {
  std::string_view facility;
  std::string_view command;
};
Result<CommandKey> split_command_key(std::string_view key);

// `invoke_key` is the key the backend's transport sent with the message.
void handle_page_message(AppCore& core, const PageOrigin& origin, std::string_view invoke_key, std::string_view body,
                         std::optional<std::vector<std::uint8_t>> bytes, std::function<void(PageReply reply)> reply);

}  // namespace weft::detail
