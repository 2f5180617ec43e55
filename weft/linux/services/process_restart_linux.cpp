#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "process_services.h"

extern char** environ;

namespace weft::detail {

namespace fs = std::filesystem;

// An AppImage runs from a mount of itself that goes away with it: the image is the program.
// /proc/self/exe would name the running file even after an update has put a new one in its
// place, so the path is what is kept.
std::string read_program_path() {
  std::error_code error;
  if (const char* image = std::getenv("APPIMAGE"); image && fs::path(image).is_absolute()) {
    if (fs::is_regular_file(image, error)) return image;
  }
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("/proc/self/exe") : program.string();
}

Status start_program(const std::string& program, const std::vector<std::string>& args) {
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
  if (result != 0) return make_error("cannot start " + program + ": " + std::strerror(result));
  return {};
}

}  // namespace weft::detail
