// The argument probe (tools/argument_probe.cpp): where it is and what it wrote down.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/windows_scratch.h"
#include "weft/native_services.h"

namespace windows_test {

inline std::filesystem::path argument_probe() {
  return weft::native_services()->program_path()->parent_path() / L"argument_probe.exe";
}

// Points the probes started from now on at `record`, until the end of the scope.
class ProbeRecord {
 public:
  explicit ProbeRecord(std::filesystem::path record) : record_(std::move(record)) {
    SetEnvironmentVariableW(L"WEFT_PROBE_RECORD", record_.c_str());
  }
  ~ProbeRecord() { SetEnvironmentVariableW(L"WEFT_PROBE_RECORD", nullptr); }
  ProbeRecord(const ProbeRecord&) = delete;
  ProbeRecord& operator=(const ProbeRecord&) = delete;

  // The arguments a probe received; empty when none wrote within the time a slow machine needs.
  std::vector<std::string> wait_for_arguments() const {
    for (int i = 0; i < 2000 && !std::filesystem::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string raw = read_file(record_);
    std::vector<std::string> args;
    for (std::size_t start = 0; start < raw.size();) {
      const std::size_t end = raw.find('\0', start);
      args.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    return args;
  }

 private:
  std::filesystem::path record_;
};

}  // namespace windows_test
