// Hands addresses to the desktop's default handler for their kind (browser, mail program, ...).
#pragma once

#include <string_view>

#include "weft/result.h"

namespace weft::linux_gtk {

// Only an absolute URI is handed over: a bare path or word is not an address to open.
Status open_with_default_handler(std::string_view address);

}  // namespace weft::linux_gtk
