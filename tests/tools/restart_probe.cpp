// A small program for the restart tests, on the headless backend and this platform's services.
// Each start appends a line to the record file: "start" and its arguments. The first start asks
// the shell to restart, which ends its loop; run_event_loop then starts the program again. A
// later start ends at once with exit code 0.
//
//   weft_restart_probe <record file> main              restart from the setup step (main thread)
//   weft_restart_probe <record file> worker            restart from a background task, which does
//                                                      not go on (else it records "worker went on")
//   weft_restart_probe <record file> replace:<file>    put <file> in place of this program first
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "weft/app.h"
#include "weft/context.h"
#include "weft/native_services.h"
#include "weft/testing/headless.h"

namespace {

void append(const std::string& record, const std::string& line) {
  std::ofstream(record, std::ios::app) << line << '\n';
}

int starts_recorded(const std::string& record) {
  std::ifstream file(record);
  int starts = 0;
  for (std::string line; std::getline(file, line);) starts += line.starts_with("start");
  return starts;
}

weft::Status restart_as_asked(const weft::AppHandle& app, const std::string& record, const std::string& how) {
  if (how == "worker") {
    app.spawn([app, record] {
      app.restart();
      append(record, "worker went on");
    });
    return {};
  }
  if (how.starts_with("replace:")) {
    std::filesystem::rename(how.substr(8), std::filesystem::read_symlink("/proc/self/exe"));
  }
  app.restart();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::vector<std::string> args(argv, argv + argc);
  std::string line = "start";
  for (std::size_t i = 1; i < args.size(); ++i) line += " " + args[i];
  append(args[1], line);
  if (starts_recorded(args[1]) > 1) return 0;

  weft::Builder builder;
  builder.setup([record = args[1], how = args[2]](const weft::AppHandle& app) {
    return restart_as_asked(app, record, how);
  });
  weft::Result<weft::App> app =
      builder.build(weft::GeneratedContext{}, weft::testing::headless_platform(weft::native_services()));
  if (!app) return 3;
  weft::run_event_loop(std::move(*app));
}
