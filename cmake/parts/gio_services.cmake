# The Linux platform services reach the session bus (desktop notifications) through GIO, which
# needs no display.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(weft_native_services PUBLIC PkgConfig::GIO)
