/*
 * Tests how Windows processes are started and described. quote_command_line must build a command
 * line that the system's CommandLineToArgvW splits back into exactly the given arguments.
 * native_services must report the running program's path and arguments, and start other programs.
 * The start test runs the argument probe next to the test program, with a ProbeRecord pointing it
 * at a scratch file, and compares what the probe wrote with the arguments narrowed to UTF-8.
 */
#include <gtest/gtest.h>

#include "support/probe_record.h"
#include "support/windows_scratch.h"
#include "weft/native_services.h"
#include "windows_services.h"

#include <shellapi.h>

namespace {

namespace fs = std::filesystem;
using weft::native_services;
using weft::windows_services::quote_command_line;

// Arguments that need each of the quoting rules.
const std::vector<std::wstring> awkward_arguments{
    L"plain", L"", L"two words", L"tab\there", L"say \"hi\"", L"back\\slash", L"trailing\\",
    L"trailing space\\", L"\\\\server\\share\\", L"quote after slashes\\\\\"", L"\"", L"\u00e9t\u00e9 \U0001F600",
    L"tessivar://open?x=1&y=2"};

TEST(WindowsCommandLine, TheSystemsParserGivesBackEveryArgument) {
  std::vector<std::wstring> args{L"C:\\Program Files\\Tessivar\\tessivar.exe"};
  // The program path goes first because CommandLineToArgvW reads the first argument by its own
  // rules, without backslash escapes; the space in the path checks that it is still quoted.
  args.insert(args.end(), awkward_arguments.begin(), awkward_arguments.end());
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(quote_command_line(args).c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(args.size()));
  // Streaming the index names the argument that came back wrong.
  for (int i = 0; i < count; ++i) EXPECT_EQ(std::wstring(parsed[i]), args[static_cast<std::size_t>(i)]) << i;
  // CommandLineToArgvW returns a single block, which is released with LocalFree.
  LocalFree(parsed);
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(quote_command_line({L"C:\\a b\\p.exe", L"x", L"a b", L"", L"q\"", L"e\\"}),
            L"\"C:\\a b\\p.exe\" x \"a b\" \"\" \"q\\\"\" e\\");
}

TEST(WindowsProcess, TheProgramKnowsItsPathAndArguments) {
  const weft::Result<fs::path> program = native_services()->program_path();
  ASSERT_TRUE(program.ok()) << program.error().message;
  EXPECT_TRUE(program->is_absolute());
  EXPECT_EQ(program->filename(), fs::path(L"windows_services_tests.exe"));
  const std::vector<std::string> args = native_services()->process_arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("windows_services_tests"), std::string::npos) << args[0];
}

TEST(WindowsProcess, AStartedProgramReceivesItsArgumentsExactly) {
  windows_test::ScratchFolder scratch;
  const windows_test::ProbeRecord record(scratch / L"arguments \u00e9.bin");
  const fs::path probe = windows_test::argument_probe();
  std::vector<std::string> expected;
  // The probe writes only the arguments after its own name, so the expectation leaves out the
  // program path that args[0] adds below.
  for (const std::wstring& arg : awkward_arguments) expected.push_back(weft::windows_services::narrow_lossy(arg));
  std::vector<std::string> args{weft::windows_services::narrow_lossy(probe.native())};
  args.insert(args.end(), expected.begin(), expected.end());

  const weft::Status started = native_services()->start_program(probe, args);
  ASSERT_TRUE(started.ok()) << started.error().message;
  // wait_for_arguments polls for up to 2000 × 10 ms and returns an empty list when nothing was
  // written, so a probe that never ran fails here instead of hanging.
  EXPECT_EQ(record.wait_for_arguments(), expected);
}

TEST(WindowsProcess, AProgramThatCannotStartIsAnErrorWithTheSystemsNumber) {
  windows_test::ScratchFolder scratch;
  // The file does not exist, so the start must fail with the system's file-not-found number, 2.
  const weft::Status started = native_services()->start_program(scratch / L"missing.exe", {"missing.exe"});
  ASSERT_FALSE(started.ok());
  // rfind at position 0 equal to 0 is a starts-with check.
  EXPECT_EQ(started.error().message.rfind("cannot start ", 0), 0u) << started.error().message;
  EXPECT_NE(started.error().message.find("(os error 2)"), std::string::npos) << started.error().message;
}

}  // namespace
