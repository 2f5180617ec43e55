find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

add_library(tessivar_deps_core INTERFACE)
target_link_libraries(tessivar_deps_core INTERFACE
  nlohmann_json::nlohmann_json PkgConfig::BROTLI PkgConfig::SODIUM PkgConfig::CURL PkgConfig::ICU
  Threads::Threads)
add_library(tessivar::deps_core ALIAS tessivar_deps_core)

add_library(tessivar_deps_gtk INTERFACE)
target_link_libraries(tessivar_deps_gtk INTERFACE PkgConfig::GTK PkgConfig::WEBKIT)
add_library(tessivar::deps_gtk ALIAS tessivar_deps_gtk)

# The tests start Python often. Debian's interpreter (scripts/install-deps) starts at once, where a
# version manager's shim earlier in PATH adds seconds to every start.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter that the tests start")
endif()
find_package(Python3 COMPONENTS Interpreter)

find_package(GTest REQUIRED)
if(TESSIVAR_BENCH)
  find_package(benchmark REQUIRED)
endif()
