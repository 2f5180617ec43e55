/*
 * Tests verify_update and the platform's install_update. A package is signed with a freshly
 * created minisign key, verified against the updater's public key, then installed over a program
 * file in a scratch app folder. SetUp writes the old program with mode 0751 and sets the key,
 * install path and release version. signed_update signs the given bytes and returns the verified
 * update. The tests check that installing replaces the contents but keeps the mode and writes
 * through a symbolic link, and that each failure tested leaves the old program and no other file
 * behind.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_platform.h"
#include "support/minisign_signer.h"
#include "support/scratch_folder.h"
#include "weft/updater.h"

namespace {

namespace fs = std::filesystem;
using test_support::MinisignSigner;
using test_support::read_file;
using test_support::write_file;

// Copies each character as one byte.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class UpdaterInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder / "keys");
    fs::create_directory(folder / "app");
    signer = MinisignSigner::create(folder / "keys");
    // signer stays empty when minisign is missing, and the test is skipped.
    if (!signer) GTEST_SKIP() << "the minisign program is not available";
    program = folder / "app" / "program";
    write_file(program, "old program");
    // The test later expects exactly 0751 on the replaced file, so the install must carry over the
    // old mode.
    fs::permissions(program, fs::perms(0751));
    updater.pubkey = signer->public_key_base64();
    updater.install_path = program;
    release.version = weft::parse_semver("0.5.0").value();
  }

  // Overwrites release.signature on each call, then verify_update checks the bytes against it with
  // updater.pubkey.
  weft::Result<weft::VerifiedUpdate> signed_update(const std::vector<std::uint8_t>& bytes) {
    release.signature = MinisignSigner::as_base64(signer->sign(bytes).value());
    return weft::verify_update(updater, release, bytes);
  }

  // Sorted so the result can be compared with a fixed list; any temporary file left beside program
  // would show up here.
  std::vector<std::string> names_in_app_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "app")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchFolder folder;
  std::optional<MinisignSigner> signer;
  fs::path program;
  weft::Updater updater;
  weft::Release release;
};

TEST_F(UpdaterInstallTest, ReplacesTheProgramKeepingItsPermissions) {
  const auto update = signed_update(bytes_of("\x7f" "ELF new program"));
  ASSERT_TRUE(update.ok()) << update.error().message;
  // The verified update carries the release's version.
  EXPECT_EQ(weft::to_string(update->version()), "0.5.0");

  const auto installed = test_support::services().install_update(updater, *update);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(read_file(program), "\x7f" "ELF new program");
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0751));
  // After a successful install, no file other than program is left in the folder.
  EXPECT_EQ(names_in_app_folder(), std::vector<std::string>{"program"});
}

TEST_F(UpdaterInstallTest, ReplacesTheFileBehindALink) {
  const auto link = folder / "app" / "program-link";
  fs::create_symlink(program, link);
  // install_path is the link, yet the file it points to must get the new contents while the link
  // stays a link.
  updater.install_path = link;
  const auto update = signed_update(bytes_of("\x7f" "ELF new program"));
  ASSERT_TRUE(update.ok()) << update.error().message;
  ASSERT_TRUE(test_support::services().install_update(updater, *update).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(program), "\x7f" "ELF new program");
}

TEST_F(UpdaterInstallTest, AWrongSignatureGivesNothingToInstall) {
  const auto signed_bytes = bytes_of("\x7f" "ELF new program");
  release.signature = MinisignSigner::as_base64(signer->sign(signed_bytes).value());
  auto tampered = signed_bytes;
  // Index 5 is the 'n' of "new", and flipping its lowest bit turns it into 'o', so the bytes no
  // longer match the signature.
  tampered[5] ^= 0x01;
  EXPECT_FALSE(weft::verify_update(updater, release, tampered).ok());
  EXPECT_EQ(read_file(program), "old program");
  EXPECT_EQ(names_in_app_folder(), std::vector<std::string>{"program"});
}

TEST_F(UpdaterInstallTest, FailuresLeaveTheOldProgramAndNoTemporaryFile) {
  // These bytes are validly signed but do not start with 0x7f ELF, and installing them is expected
  // to fail anyway.
  const auto not_a_program = signed_update(bytes_of("PK\x03\x04 a zip archive"));
  ASSERT_TRUE(not_a_program.ok());
  EXPECT_FALSE(test_support::services().install_update(updater, *not_a_program).ok());

  const auto update = signed_update(bytes_of("\x7f" "ELF new program"));
  ASSERT_TRUE(update.ok());
  auto elsewhere = updater;
  // A path that does not exist, and then the app folder itself, must both be refused.
  elsewhere.install_path = folder / "app" / "absent";
  EXPECT_FALSE(test_support::services().install_update(elsewhere, *update).ok());
  elsewhere.install_path = folder / "app";
  EXPECT_FALSE(test_support::services().install_update(elsewhere, *update).ok()) << "a folder is not a program";

  if (geteuid() != 0) {  // permissions do not hold root back
    // 0555 removes write permission on the folder. The mode is set back to 0755 before the checks
    // below and the folder cleanup run.
    fs::permissions(folder / "app", fs::perms(0555));
    EXPECT_FALSE(test_support::services().install_update(updater, *update).ok());
    fs::permissions(folder / "app", fs::perms(0755));
  }
  EXPECT_EQ(read_file(program), "old program");
  EXPECT_EQ(names_in_app_folder(), std::vector<std::string>{"program"});
}

TEST_F(UpdaterInstallTest, AFailedWriteLeavesTheOldProgramAndNoTemporaryFile) {
  // 5 header bytes plus 4096 gives 4101 bytes, more than the 1024-byte limit set below.
  const auto update = signed_update(bytes_of("\x7f" "ELF " + std::string(4096, 'n')));
  ASSERT_TRUE(update.ok());
  // A file-size limit makes the write fail part-way, as a full disk would.
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process when a write passes the file-size limit; ignoring it makes
  // the write return an error instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so the old value can be set back.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto installed = test_support::services().install_update(updater, *update);
  // The limit and handler are restored right after the call, before any check, so later code runs
  // with the old ones.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(installed.ok());
  EXPECT_EQ(read_file(program), "old program");
  EXPECT_EQ(names_in_app_folder(), std::vector<std::string>{"program"});
}

}  // namespace
