// A private desktop session for tests of what reaches the desktop: an Xvfb display, a session
// bus of its own (no service activation, so nothing starts that the test did not start), a
// dbus-monitor that records every message on it, and on request Debian's notification server.
// While it lives, DBUS_SESSION_BUS_ADDRESS and DISPLAY of this process name it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

// The process environment, passed whole to every spawned child, so programs started after the
// setenv calls below inherit the private DISPLAY and bus address.
extern char** environ;

namespace test_support {

// An absolute path, which posix_spawnp runs as given instead of searching PATH.
inline constexpr const char* notification_server_program = "/usr/lib/notification-daemon/notification-daemon";

class DesktopSession {
 public:
  // Each step needs the one before it: the bus configuration names the scratch folder, and the
  // monitor and the server need the display and bus address already in the environment. The first
  // failure records its reason and returns with ready_ still false, leaving the children started
  // so far for the destructor to end.
  explicit DesktopSession(bool with_notification_server) {
    // Xvfb picks a free display itself and writes its number to fd 3, so an answer of "7" gives
    // the display ":7".
    const std::optional<std::string> display = start_with_answer({"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                  "1024x768x24", "-nolisten", "tcp", "-noreset"});
    if (!display) {
      fail("Xvfb did not start");
      return;
    }
    display_ = ":" + *display;
    write_text(folder_ / "bus.conf", bus_configuration(folder_.path().string()));
    // With --print-address=3 the daemon writes its listening address to fd 3, which
    // start_with_answer reads back as the first line.
    const std::optional<std::string> address = start_with_answer(
        {"dbus-daemon", "--nofork", "--print-address=3", "--config-file=" + (folder_ / "bus.conf").string()});
    if (!address) {
      fail("dbus-daemon did not start");
      return;
    }
    address_ = *address;
    // Saved before setenv so the destructor can put the earlier values back.
    saved_display_ = saved("DISPLAY");
    saved_address_ = saved("DBUS_SESSION_BUS_ADDRESS");
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // A monitor that does not start is caught by the wait below, which gives up after ten seconds.
    start({"dbus-monitor", "--address", address_}, folder_ / "monitor.log");
    // The monitor's own greeting shows it is listening.
    if (!wait_for([this] { return monitor_log().find("NameAcquired") != std::string::npos; })) {
      fail("dbus-monitor did not start");
      return;
    }
    if (with_notification_server) {
      start({notification_server_program}, folder_ / "server.log");
      // The server owning the name on the bus is the sign that it is ready to take notifications.
      if (!wait_for([this] { return name_has_owner("org.freedesktop.Notifications"); })) {
        fail("the notification server did not take its name");
        return;
      }
    }
    ready_ = true;
  }

  // Children end in reverse order of start: the server and monitor before the bus daemon, and the
  // daemon before Xvfb. Each one is waited for. The scratch folder, with its logs and bus socket,
  // is removed only after this body, when the members are destroyed.
  ~DesktopSession() {
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
      kill(*child, SIGTERM);
      int status = 0;
      waitpid(*child, &status, 0);
    }
    // A saved value that is empty unsets the variable. This includes a value never saved because
    // the constructor stopped early.
    restore("DISPLAY", saved_display_);
    restore("DBUS_SESSION_BUS_ADDRESS", saved_address_);
  }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  const std::string& bus_address() const { return address_; }

  // Every message the monitor saw so far, as dbus-monitor prints them.
  std::string monitor_log() const { return read_text(folder_ / "monitor.log"); }

  // Runs a command against the private bus (dbus-send, gdbus) and answers its output.
  std::string run(const std::string& command) const {
    const std::string output = (folder_ / "run.out").string();
    // The bus address is set for this one shell command only. Its stdout and stderr go to run.out,
    // which each call overwrites.
    const std::string line = "DBUS_SESSION_BUS_ADDRESS='" + address_ + "' " + command + " >" + output + " 2>&1";
    // Any nonzero status, including a command that could not start, answers an empty text.
    if (std::system(line.c_str()) != 0) return "";
    return read_text(output);
  }

  bool name_has_owner(const std::string& name) const {
    // dbus-send prints "boolean true" only when the name is owned. An empty answer from a failed
    // run counts as not owned.
    return run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
               "org.freedesktop.DBus.NameHasOwner string:" + name)
               .find("boolean true") != std::string::npos;
  }

  template <class Condition>
  static bool wait_for(Condition done, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    // Polls every 20 ms until the limit, ten seconds by default. It then checks once more after
    // the deadline, so a condition met during the last sleep still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

 private:
  // The bus listens on a socket in the scratch folder and lets any connection own any name and
  // send anywhere. It also allows eavesdropping, so dbus-monitor sees messages between other
  // connections. No service directory is given, so nothing is activated on demand.
  static std::string bus_configuration(const std::string& folder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" + folder + "</listen>\n"
           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  }
  static void write_text(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  void fail(std::string why) { failure_ = std::move(why); }

  // Starts the program with standard output and error into `log` (or /dev/null) and `answer_fd`
  // as its fd 3; answers the pid.
  std::optional<pid_t> spawn(const std::vector<std::string>& argv, const std::filesystem::path& log, int answer_fd) {
    std::vector<char*> pointers;
    for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = log.empty() ? "/dev/null" : log.string();
    // The log is created, or truncated from an earlier run, readable only by this user. stderr
    // then shares the same open file through the dup2.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The pipe's write end becomes the child's fd 3. A value of -1 means no answer is wanted.
    if (answer_fd >= 0) posix_spawn_file_actions_adddup2(&actions, answer_fd, 3);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return std::nullopt;
    children_.push_back(pid);
    return pid;
  }

  void start(const std::vector<std::string>& argv, const std::filesystem::path& log) { spawn(argv, log, -1); }

  // The first line the program writes to its fd 3 (a display number, a bus address).
  std::optional<std::string> start_with_answer(const std::vector<std::string>& argv) {
    int ends[2];
    // Both ends are close-on-exec, so other children never inherit them. Only the dup2 onto 3
    // gives the one child its copy.
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    // Above 3, so that the child's dup2 onto 3 always clears close-on-exec.
    const int high = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);
    ends[1] = high;
    const std::optional<pid_t> pid = spawn(argv, {}, ends[1]);
    // The parent's copy of the write end must go. Without this, a child that exits without
    // answering would never cause end of file, and the loop would wait out the full poll timeout.
    close(ends[1]);
    std::string answer;
    pollfd readable{ends[0], POLLIN, 0};
    // Reads until a newline arrives, ten seconds pass with no data, or the pipe ends or fails. A
    // failed spawn skips the loop and answers nothing.
    while (pid && answer.find('\n') == std::string::npos && poll(&readable, 1, 10000) > 0) {
      char buffer[256];
      const ssize_t got = read(ends[0], buffer, sizeof buffer);
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    const std::size_t end = answer.find('\n');
    // Only the first line counts, and it must not be empty. "7\nrest" answers "7", while "\n"
    // answers nothing.
    if (end == std::string::npos || end == 0) return std::nullopt;
    return answer.substr(0, end);
  }

  ScratchFolder folder_;
  std::vector<pid_t> children_;
  std::string display_;
  std::string address_;
  std::optional<std::string> saved_display_;
  std::optional<std::string> saved_address_;
  // Set only once every step of the constructor has succeeded.
  bool ready_ = false;
  std::string failure_;
};

}  // namespace test_support
