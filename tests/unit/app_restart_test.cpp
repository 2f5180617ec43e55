// Restarting the application: the program starts again with the arguments it was given, and the
// first run ends with exit code 0. The probe program (tests/tools/restart_probe.cpp) records
// every start in a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path probe = fs::path(TESSIVAR_BINARY_DIR) / "weft_restart_probe";

std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ProbeRun {
  int exit_code;
  std::vector<std::string> record;
};

// The restarted run is not this test's child, so its record line is waited for.
ProbeRun run_probe(const fs::path& program, const fs::path& record, const std::string& how) {
  const int exit_code = test_support::run_program({program.string(), record.string(), how, "--extra", "two words"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_lines(record).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {exit_code, read_lines(record)};
}

TEST(AppRestart, StartsTheProgramAgainWithTheSameArgumentsAndEndsWithZero) {
  for (const std::string how : {"main", "worker"}) {
    SCOPED_TRACE(how);
    test_support::ScratchFolder folder;
    const fs::path record = folder / "record";
    const ProbeRun run = run_probe(probe, record, how);
    EXPECT_EQ(run.exit_code, 0);
    const std::string start = "start " + record.string() + " " + how + " --extra two words";
    // From a worker, the loop restarts and the worker never goes on.
    EXPECT_EQ(run.record, (std::vector<std::string>{start, start}));
  }
}

// An update puts a new program file in place of the running one; the restart must run the new one.
TEST(AppRestart, StartsTheProgramFileAsItIsAtTheRestart) {
  test_support::ScratchFolder folder;
  const fs::path program = folder / "probe";
  fs::copy_file(probe, program);
  const fs::path update = folder / "update";
  std::ofstream(update) << "#!/bin/sh\necho \"updated $*\" >> \"$1\"\n";
  fs::permissions(update, fs::perms::owner_all);
  const fs::path record = folder / "record";
  const std::string how = "replace:" + update.string();

  const ProbeRun run = run_probe(program, record, how);
  EXPECT_EQ(run.exit_code, 0);
  const std::string arguments = record.string() + " " + how + " --extra two words";
  EXPECT_EQ(run.record, (std::vector<std::string>{"start " + arguments, "updated " + arguments}));
}

}  // namespace
