// One application's updates, whoever asks for them (the start-up task, a page): a package is
// downloaded once however many ask for it at the same time, it is installed only after its
// signature has been checked, and a version installed in this run is not installed again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "weft/platform_services.h"
#include "weft/updater.h"

namespace weft {

class UpdateCoordinator {
 public:
  explicit UpdateCoordinator(const PlatformServices& services) : services_(services) {}

  // The release's package. Asked for while the same package is on its way, the answer waits for
  // that download; its progress is then told from there on, the bytes already received first as
  // one chunk, so the chunks still add up to the whole.
  Result<std::vector<std::uint8_t>> download(const Updater& updater, const Release& release,
                                             const DownloadProgress& progress = {});
  // Checks the signature, then installs through the platform (nothing is written before); a
  // version no newer than one installed in this run is already there.
  Status install(const Updater& updater, const Release& release, std::vector<std::uint8_t> package);
  Status install(const Updater& updater, const VerifiedUpdate& update);

  // The newest version installed in this run; what is newer than the running program is judged
  // against it, so a check after an install finds nothing to do again.
  std::optional<SemVer> installed_version() const;

 private:
  struct Transfer;
  const PlatformServices& services_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Transfer>> transfers_;  // by address and signature
  std::mutex install_mutex_;
  std::optional<SemVer> installed_;
};

}  // namespace weft
