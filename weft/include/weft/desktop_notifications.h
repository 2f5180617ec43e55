// The desktop's notification server, as the platform services reach it: notifications shown and
// closed by the server's own ids, and what the user did with them reported back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "weft/result.h"

namespace weft {

struct DesktopNotification {
  std::string app_name;
  std::string title;
  std::string body;  // plain text; the server's markup, where it reads any, is escaped
  // An icon name of the desktop's theme, or an absolute path of an image file; empty for none.
  std::string icon;
  // A sound name of the desktop's theme, or an absolute path of a sound file; nothing for none.
  // Left out where the server plays no sounds.
  std::optional<std::string> sound;
  // Buttons as (key, label); left out where the server shows no actions.
  std::vector<std::pair<std::string, std::string>> actions;
  // The server's id of a notification this one takes the place of; 0 for a new one.
  std::uint32_t replaces_id = 0;
};

// What the server reports about a notification it showed.
struct NotificationSignal {
  enum class Kind { action_invoked, closed };
  Kind kind = Kind::closed;
  std::uint32_t id = 0;
  std::string action;       // the key of the chosen action
  std::uint32_t reason = 0;  // why it closed: 1 expired, 2 dismissed, 3 closed by a call, 4 other
};
// Runs on the connection's own thread, never concurrently with itself.
using NotificationSignalHandler = std::function<void(const NotificationSignal&)>;

// One connection to the server; dropping it ends the connection. Thread-safe.
class NotificationServer {
 public:
  virtual ~NotificationServer() = default;
  // What the server says it can do ("actions", "body-markup", "sound", ...).
  virtual const std::vector<std::string>& capabilities() const = 0;
  // The server's id of the notification shown.
  virtual Result<std::uint32_t> notify(const DesktopNotification& notification) = 0;
  virtual Status close(std::uint32_t id) = 0;
};

}  // namespace weft
