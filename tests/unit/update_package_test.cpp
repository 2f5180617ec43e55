/*
 * Tests read_installer_package, which takes downloaded package bytes and yields the installer
 * inside them together with its kind. A bare exe or MSI is its own installer, handed back without
 * copying. A zip archive has its single installer unpacked, whether stored or deflated. Everything
 * else fails with a message whose start the tests match, and the zip inputs come from the
 * zip_fixtures tables.
 */
#include "update_package.h"

#include <string>

#include <gtest/gtest.h>

#include "support/zip_fixtures.h"

namespace {

using weft::InstallerKind;
using weft::InstallerPackage;
using weft::read_installer_package;

// Turns bytes into a string so EXPECT_EQ can compare them and print any difference readably.
std::string text_of(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Leading bytes that the reader classifies as an MSI package, followed by a short body.
const std::vector<std::uint8_t> msi_bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 'p', 'a', 'c', 'k', 'a', 'g', 'e'};

TEST(UpdatePackage, AnInstallerIsItsOwnPackage) {
  const std::vector<std::uint8_t> exe{'M', 'Z', 1, 2, 3};
  const weft::Result<InstallerPackage> from_exe = read_installer_package(exe);
  ASSERT_TRUE(from_exe.ok()) << from_exe.error().message;
  EXPECT_EQ(from_exe->kind, InstallerKind::exe);
  // The same data pointer and size show that a bare installer comes back as a view into the input.
  EXPECT_EQ(from_exe->installer().data(), exe.data());
  EXPECT_EQ(from_exe->installer().size(), exe.size());

  const weft::Result<InstallerPackage> from_msi = read_installer_package(msi_bytes);
  ASSERT_TRUE(from_msi.ok()) << from_msi.error().message;
  EXPECT_EQ(from_msi->kind, InstallerKind::msi);
  EXPECT_EQ(text_of(from_msi->installer()), text_of(msi_bytes));
}

TEST(UpdatePackage, TheInstallerIsTakenOutOfAZipArchive) {
  const weft::Result<InstallerPackage> deflated = read_installer_package(zip_fixtures::deflated_exe);
  ASSERT_TRUE(deflated.ok()) << deflated.error().message;
  EXPECT_EQ(deflated->kind, InstallerKind::exe);
  const std::string exe = text_of(deflated->installer());
  // The unpacked size matches the fixture's, and both ends match its known content, which tests
  // the whole inflation and not only its start.
  EXPECT_EQ(exe.size(), zip_fixtures::deflated_exe_size);
  EXPECT_EQ(exe.substr(0, 2), "MZ");
  EXPECT_EQ(exe.substr(exe.size() - 15), "weft installer ");

  const weft::Result<InstallerPackage> fixed = read_installer_package(zip_fixtures::fixed_msi);
  ASSERT_TRUE(fixed.ok()) << fixed.error().message;
  EXPECT_EQ(fixed->kind, InstallerKind::msi);
  EXPECT_EQ(text_of(fixed->installer()), text_of(msi_bytes));

  const weft::Result<InstallerPackage> stored = read_installer_package(zip_fixtures::stored_exe);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  EXPECT_EQ(text_of(stored->installer()), "MZ stored");
}

std::vector<std::uint8_t> damaged_deflate() {
  std::vector<std::uint8_t> bytes = zip_fixtures::deflated_exe;
  // Flips bits in the middle byte while the archive's directory at the end stays whole, so the
  // expected error reports damage and not a missing structure.
  bytes[bytes.size() / 2] ^= 0x55;
  return bytes;
}

std::vector<std::uint8_t> cut_short() {
  const std::vector<std::uint8_t>& whole = zip_fixtures::deflated_exe;
  // Dropping the last 30 bytes removes the end-of-central-directory record. A zip keeps that
  // record at its very end, and it is at least 22 bytes long.
  return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 30));
}

TEST(UpdatePackage, AnythingElseIsRefusedByName) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> package;
    const char* error;
  } cases[] = {
      {"a shell script", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h'},
       "updater: the package is neither a Windows installer, an MSI package nor a zip archive"},
      {"a Linux program", {0x7f, 'E', 'L', 'F'},
       "updater: the package is neither a Windows installer, an MSI package nor a zip archive"},
      {"nothing", {}, "updater: the package is neither a Windows installer, an MSI package nor a zip archive"},
      {"two installers", zip_fixtures::two_installers, "updater: the zip archive holds more than one installer"},
      {"no installer", zip_fixtures::no_installer, "updater: the zip archive holds no installer (.exe or .msi)"},
      {"a named installer that is none", zip_fixtures::not_matching,
       "updater: the zip archive holds an installer whose content does not match its name"},
      {"damaged packed data", damaged_deflate(), "updater: the zip archive is damaged"},
      {"an archive cut short", cut_short(), "updater: the zip archive has no central directory"},
  };
  for (const auto& [what, package, error] : cases) {
    const weft::Result<InstallerPackage> read = read_installer_package(package);
    ASSERT_FALSE(read.ok()) << what;
    // rfind at position 0 tests for a prefix, so the message may carry more detail after the
    // expected text.
    EXPECT_EQ(read.error().message.rfind(error, 0), 0u) << what << ": " << read.error().message;
  }
}

}  // namespace
