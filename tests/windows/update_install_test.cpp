/*
 * Tests weft::windows_services::install_update with packages signed in-process by SodiumSigner,
 * whose public key the fixture gives to the updater. install signs and verifies the package, then
 * passes an exit callback. Both that callback and on_before_exit are recorded in steps, so a test
 * can check that both ran in order on success and neither ran on failure. The successful case uses
 * the argument probe as the installer and reads back the arguments it received.
 */
#include <gtest/gtest.h>

#include "support/probe_record.h"
#include "support/sodium_signer.h"
#include "support/windows_scratch.h"
#include "weft/native_services.h"
#include "weft/updater.h"
#include "windows_services.h"

namespace {

namespace fs = std::filesystem;
using windows_test::ScratchFolder;

class WindowsUpdateInstall : public ::testing::Test {
 protected:
  // The public key is set before anything is signed, because verify_update checks every signature
  // against it.
  WindowsUpdateInstall() { updater.pubkey = signer.public_key_base64(); }

  weft::VerifiedUpdate signed_update(const std::vector<std::uint8_t>& bytes) {
    // The signature goes into release, which is where verify_update reads it from.
    release.signature = signer.sign_base64(bytes);
    weft::Result<weft::VerifiedUpdate> verified = weft::verify_update(updater, release, bytes);
    // ADD_FAILURE records the reason without returning, since an ASSERT cannot leave a function
    // that returns a value.
    if (!verified) ADD_FAILURE() << verified.error().message;
    return std::move(verified).value();
  }
  // Installs with a stand-in for the end of the process, noting the order of the last steps.
  weft::Status install(const std::vector<std::uint8_t>& package) {
    updater.on_before_exit = [this] { steps.push_back("before exit"); };
    return weft::windows_services::install_update(updater, signed_update(package), [this] { steps.push_back("exit"); });
  }

  windows_test::SodiumSigner signer;
  weft::Updater updater;
  weft::Release release;
  std::vector<std::string> steps;
};

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  const std::string text = windows_test::read_file(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The argument probe stands in for an installer and writes down how it was started.
TEST_F(WindowsUpdateInstall, TheInstallerStartsInPassiveModeWithTheProgramsArgumentsThenTheProcessEnds) {
  ScratchFolder scratch;
  const windows_test::ProbeRecord record(scratch / L"installer.bin");
  // The first entry is the old program's path, and the installer must not receive it.
  updater.current_exe_args = {"C:\\old\\tessivar.exe", "tessivar://open?id=1", "two words"};

  const weft::Status installed = install(file_bytes(windows_test::argument_probe()));
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(steps, (std::vector<std::string>{"before exit", "exit"}));
  // The probe must have been started with /P, the passive-mode switch, followed by the program's
  // arguments after its path, unchanged.
  EXPECT_EQ(record.wait_for_arguments(), (std::vector<std::string>{"/P", "tessivar://open?id=1", "two words"}));
}

TEST_F(WindowsUpdateInstall, AnInstallerThatCannotStartLeavesTheProgramRunningAndSaysWhy) {
  // An executable's first bytes, and nothing a system could run.
  const weft::Status installed = install({'M', 'Z', 0, 0, 'b', 'r', 'o', 'k', 'e', 'n'});
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message.rfind("updater: cannot start the installer ", 0), 0u) << installed.error().message;
  EXPECT_NE(installed.error().message.find("(os error "), std::string::npos) << installed.error().message;
  // No step was recorded: neither on_before_exit nor the exit callback ran.
  EXPECT_TRUE(steps.empty());
}

TEST_F(WindowsUpdateInstall, APackageOfAnotherKindIsNeitherWrittenNorStarted) {
  // An ELF header is none of the three accepted kinds, so the package is refused before anything
  // is written.
  const weft::Status installed = install({0x7f, 'E', 'L', 'F', 2, 1, 1});
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().message,
            "updater: the package is neither a Windows installer, an MSI package nor a zip archive");
  EXPECT_TRUE(steps.empty());
}

}  // namespace
