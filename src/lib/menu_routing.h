#pragma once

#include <string>
#include <string_view>

#include "weft/app.h"

namespace tessivar {

// Gives the native menu's own items their actions; every other id does nothing.
void handle_menu_event(const weft::AppHandle& app, const std::string& id);

// Emits the event with the payload null to every listener; every failure is swallowed.
void emit_app_event(const weft::AppHandle& app, std::string_view name);

// Hands the address to the system's default handler; a failure is neither reported nor retried.
void open_external(const weft::AppHandle& app, std::string_view address);

}  // namespace tessivar
