// The application's built-in configuration: everything the shell is built from is compiled in.
#pragma once

#include <string>
#include <utility>

#include "product_version.h"
#include "weft/config.h"
#include "weft/result.h"

namespace tessivar {

inline constexpr char product_name[] = "Tessivar";
inline constexpr char product_version[] = TESSIVAR_VERSION_TEXT;
inline constexpr char product_identifier[] = "com.tessivar.desktop";
inline constexpr char package_name[] = "tessivar-desktop";
inline constexpr char package_authors[] = "Kestrelworks";
inline constexpr char package_description[] = "Tessivar macOS shell";

// The one window, "main", showing the start page.
weft::WindowSettings main_window_settings();

// The whole record: main window, content security policy, development address, asset and icon
// paths, facility settings.
weft::BuiltInConfig built_in_config();

// Name, parsed version, authors, description and package name.
weft::AppPackageInfo app_package_info();


}  // namespace tessivar
