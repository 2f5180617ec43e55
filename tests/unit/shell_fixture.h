// A small application on the headless backend for the shell's tests: one window "main" and an
// access table that grants the listed command keys to the local start page in "main" and to
// https://app.example pages in "main".
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "support/test_platform.h"
#include "weft/app.h"
#include "weft/context.h"
#include "weft/testing/headless.h"

namespace shell_test {

inline constexpr std::string_view local_page = "weft://localhost/index.html";
inline constexpr std::string_view remote_page = "https://app.example/app";

inline weft::CommandGrant grant(weft::GrantContext context) {
  weft::CommandGrant grant;
  grant.context = std::move(context);
  grant.windows.push_back(weft::compile_glob_pattern("main").unwrap());
  return grant;
}

inline weft::GeneratedContext make_context(std::initializer_list<std::string_view> granted_keys) {
  weft::GeneratedContext context;
  context.config.product_name = "Sample";
  context.config.version = "1.2.3";
  context.config.identifier = "org.example.sample";
  context.config.windows.push_back(weft::WindowSettings{});
  context.config.with_global_page_api = true;
  context.package_info.name = "Sample";
  context.package_info.version = weft::parse_semver("1.2.3").unwrap();
  context.page_api_scripts = weft::builtin_page_api_scripts();
  auto remote = std::make_shared<const weft::UrlPattern>(
      weft::compile_url_pattern("https://app.example/*").unwrap());
  for (std::string_view key : granted_keys) {
    (void)weft::insert_command_grants(context.access_table.allowed_commands, std::string(key),
                                      {grant(weft::LocalContext{}), grant(weft::RemoteContext{remote})});
  }
  return context;
}

// A built application whose loop is ready (windows created, setup run).
struct Running {
  weft::App app;
  weft::testing::HeadlessBackend& backend;

  explicit Running(weft::App built) : app(std::move(built)), backend(weft::testing::headless(app)) {
    backend.start();
  }
  weft::AppHandle handle() const { return app.handle(); }
  weft::Result<weft::Json> call(std::string_view command, const weft::Json& args = weft::Json::object()) {
    return backend.invoke("main", local_page, command, args);
  }
};

inline Running run(weft::Builder& builder, weft::GeneratedContext context) {
  return Running(builder.build(std::move(context), test_support::test_platform()).unwrap());
}

}  // namespace shell_test
