# The Windows build, cross-compiled with mingw-w64 (cmake/windows/mingw-w64-x86_64.cmake) and run
# under wine by scripts/test-windows: the portable core, the Windows platform services and their
# tests. The window backend needs the WebView2 SDK, which this build does not have; the pieces of
# the core that need libcurl or ICU are left out with it.
#   WEFT_MINGW_GTEST   prefix of GoogleTest built with the same toolchain
#   WEFT_MINGW_SODIUM  prefix of libsodium built with the same toolchain
set(WEFT_MINGW_GTEST "" CACHE PATH "Prefix of GoogleTest built for Windows")
set(WEFT_MINGW_SODIUM "" CACHE PATH "Prefix of libsodium built for Windows")

# Everything in the programs, so that wine needs no mingw run-time libraries beside them.
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

find_package(Threads REQUIRED)
find_package(GTest CONFIG REQUIRED PATHS ${WEFT_MINGW_GTEST} NO_DEFAULT_PATH)
add_library(weft_mingw_sodium STATIC IMPORTED)
set_target_properties(weft_mingw_sodium PROPERTIES
  IMPORTED_LOCATION ${WEFT_MINGW_SODIUM}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${WEFT_MINGW_SODIUM}/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
# nlohmann-json is headers only; its folder is linked in alone, since the host's include folder
# holds the host's C library headers.
find_path(WEFT_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-headers)
file(CREATE_LINK ${WEFT_NLOHMANN_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/host-headers/nlohmann SYMBOLIC)

file(GLOB WEFT_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/weft/core/*.cpp)
list(FILTER WEFT_CORE_SOURCES EXCLUDE REGEX "/(http_client_curl|url_idna|url_pattern_syntax)\\.cpp$")
add_library(weft_core STATIC ${WEFT_CORE_SOURCES})
target_include_directories(weft_core PUBLIC ${CMAKE_SOURCE_DIR}/weft/include PRIVATE ${CMAKE_SOURCE_DIR}/weft/core)
target_include_directories(weft_core SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/host-headers)
target_link_libraries(weft_core PUBLIC weft_mingw_sodium Threads::Threads)

set(WEFT_SERVICES_FOLDER ${CMAKE_SOURCE_DIR}/weft/${WEFT_PLATFORM}/services)
file(GLOB WEFT_SERVICES_SOURCES CONFIGURE_DEPENDS ${WEFT_SERVICES_FOLDER}/*.cpp)
add_library(weft_native_services STATIC ${WEFT_SERVICES_SOURCES})
target_include_directories(weft_native_services PUBLIC ${WEFT_SERVICES_FOLDER}/include
                           PRIVATE ${CMAKE_SOURCE_DIR}/weft/core ${WEFT_SERVICES_FOLDER})
target_link_libraries(weft_native_services PUBLIC weft_core shell32 ole32 uuid ntdll)

enable_testing()
include(GoogleTest)
add_executable(argument_probe ${CMAKE_SOURCE_DIR}/tests/windows/tools/argument_probe.cpp)
target_link_options(argument_probe PRIVATE -municode)
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
# The portable core's tests that concern the Windows services run here as well.
set(PORTABLE_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/folder_change_batch_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/unit/update_package_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/unit/utf16_text_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/unit/fs_scope_windows_rule_test.cpp)
add_executable(windows_services_tests ${WINDOWS_TEST_SOURCES} ${PORTABLE_TEST_SOURCES})
target_link_libraries(windows_services_tests PRIVATE weft_native_services GTest::gmock_main)
target_include_directories(windows_services_tests PRIVATE ${CMAKE_SOURCE_DIR}/weft/core ${WEFT_SERVICES_FOLDER}
                           ${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_SOURCE_DIR}/tests/unit)
add_dependencies(windows_services_tests argument_probe)
# Listed when ctest runs, under wine; the build itself never starts wine.
gtest_discover_tests(windows_services_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES LABELS windows TIMEOUT 120)
