#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "linux_services.h"
#include "os_error.h"

extern char** environ;

namespace weft::linux_services {

namespace fs = std::filesystem;

// The kernel keeps the arguments as it received them, each ended by a NUL byte.
std::vector<std::string> read_process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string::size_type start = 0;
  while (start < raw.size()) {
    std::string::size_type end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return args;
}

// An AppImage runs from a mount of itself that goes away with it: the image is the program, and
// the variable is only trusted when it names an existing file. /proc/self/exe is read once, at
// start, since it would name the running file even after an update has put a new one in place.
Result<fs::path> running_program_path() {
  std::error_code error;
  if (const char* image = std::getenv("APPIMAGE"); image && fs::path(image).is_absolute()) {
    if (fs::is_regular_file(image, error)) return fs::path(image);
  }
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return make_error("cannot find the running program: " + describe_os_error(error.value()).message);
  return program;
}

Status start_program(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Descriptors opened without close-on-exec (a watcher's, a library's) must not leak into the
  // new run, which opens its own.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Nor do the signals this thread blocks or this process ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return make_error("cannot start " + program.string() + ": " + describe_os_error(result).message);
  return {};
}

}  // namespace weft::linux_services
