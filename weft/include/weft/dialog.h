// Native message dialogs.
#pragma once

#include <optional>
#include <string>

namespace weft {

struct MessageDialog {
  enum class Kind { info, warning, error };
  std::string title;
  std::string message;
  Kind kind = Kind::info;
  // The first button accepts; without custom texts the dialog shows a single OK.
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

}  // namespace weft
