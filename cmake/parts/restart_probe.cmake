# A small program that the restart tests start: it records its starts and restarts once.
add_executable(weft_restart_probe tests/tools/restart_probe.cpp)
target_link_libraries(weft_restart_probe PRIVATE weft_testing weft_native_services)
# The headless backend's header builds on the core's backend interface.
target_include_directories(weft_restart_probe PRIVATE ${CMAKE_SOURCE_DIR}/weft/core)
