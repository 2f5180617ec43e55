// The peak resident memory of a benchmark's own process and of its web view's web process, as
// the kernel keeps them (VmHWM), for the benchmarks that run a real web view.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// The high-water mark of a process's resident memory, in MiB.
inline double peak_mib(const std::filesystem::path& status_file) {
  std::ifstream status(status_file);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

inline double own_peak_mib() { return peak_mib("/proc/self/status"); }

// The web process is this process's child.
inline double web_process_peak_mib() {
  double peak = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("WebKitWebProces") == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
    if (std::to_string(ppid) == parent) peak = std::max(peak, peak_mib(entry.path() / "status"));
  }
  return peak;
}

}  // namespace bench
