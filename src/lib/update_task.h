// The update task: once per start it looks for a newer signed release, installs it and offers
// a restart. It shows nothing and records nothing when anything fails.
#pragma once

#include "weft/app.h"
#include "weft/dialog.h"
#include "weft/result.h"
#include "weft/semver.h"
#include "weft/updater.h"

namespace tessivar {

// What the task needs of the running application; tests hand in their own.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  // The update facility from its registered settings.
  virtual weft::Result<weft::Updater> build_updater() const = 0;
  // Blocks until answered; true for the accepting button.
  virtual bool show_message_dialog(const weft::MessageDialog& dialog) const = 0;
  // Asks for the application's restart, which follows once the loop has ended.
  virtual void restart() const = 0;
  virtual weft::Status install_update(const weft::Updater& updater, const weft::VerifiedUpdate& update) const = 0;
  // The release's package in memory.
  virtual weft::Result<std::vector<std::uint8_t>> download(const weft::Updater& updater,
                                                          const weft::Release& release) const {
    return weft::download_update(updater, release);
  }
};

// The task body that the setup step spawns: runs check_and_install_update and drops its result.
void run_update_check(const weft::AppHandle& app);

weft::Status check_and_install_update(const weft::AppHandle& app);
weft::Status check_and_install_update(const UpdateHost& host);

// Downloads the release, checks its signature and installs it.
weft::Status download_and_install_update(const UpdateHost& host, const weft::Updater& updater,
                                        const weft::Release& release);

weft::MessageDialog set_update_dialog_title(weft::MessageDialog dialog);

// The question asked once a release has been installed.
weft::MessageDialog restart_dialog(const weft::SemVer& version);

}  // namespace tessivar
