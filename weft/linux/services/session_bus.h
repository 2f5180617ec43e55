// A connection of its own to the session bus that DBUS_SESSION_BUS_ADDRESS names now. GIO's
// shared connection would keep the first bus it met for the whole process.
#pragma once

#include <gio/gio.h>

#include <string>

#include "weft/result.h"

namespace weft::linux_services {

// The caller closes and releases it (g_dbus_connection_close_sync, g_object_unref).
Result<GDBusConnection*> connect_session_bus();

// The error's text; the error is freed.
std::string take_error_text(GError* error);

}  // namespace weft::linux_services
