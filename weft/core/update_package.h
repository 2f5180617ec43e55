// What a Windows update package holds: an executable installer, an MSI package, or one of those
// archived in a zip file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weft/result.h"

namespace weft {

enum class InstallerKind { exe, msi };

struct InstallerPackage {
  InstallerKind kind;
  // The package itself when it is the installer.
  std::span<const std::uint8_t> package;
  // The installer's bytes when they were taken out of an archive.
  std::vector<std::uint8_t> unpacked;

  std::span<const std::uint8_t> installer() const {
    return unpacked.empty() ? package : std::span<const std::uint8_t>(unpacked);
  }
};

// The installer in the package, which must outlive the answer. A zip archive must hold exactly
// one ".exe" or ".msi" file, stored or deflated; anything else is an error.
Result<InstallerPackage> read_installer_package(std::span<const std::uint8_t> package);

}  // namespace weft
