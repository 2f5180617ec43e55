#pragma once

#include "weft/app.h"

namespace tessivar {

// The application's page-command handler: runs the command of that exact name (byte for byte,
// case-sensitive), which answers before it returns. False, unanswered, for any other name.
bool dispatch_page_command(weft::Invocation& call);

}  // namespace tessivar
