#include "update_task.h"

#include <string>
#include <utility>

#include "weft/context.h"
#include "weft/facilities.h"
#include "weft/update_coordinator.h"

namespace tessivar {
namespace {

class AppUpdateHost final : public UpdateHost {
 public:
  explicit AppUpdateHost(weft::AppHandle app) : app_(std::move(app)) {}

  // The updater facility is always registered; its settings were checked when it started.
  weft::Result<weft::Updater> build_updater() const override { return weft::facilities::build_app_updater(app_); }

  // A dialog the loop drops unanswered, at its end, is a "Later".
  bool show_message_dialog(const weft::MessageDialog& dialog) const override {
    const weft::Result<bool> accepted = app_.ask(dialog);
    return accepted && *accepted;
  }

  void restart() const override { app_.restart(); }

  // Through the facility's coordinator, so that a page asking for the same update at the same
  // time shares this download and install.
  weft::Status install_update(const weft::Updater& updater, const weft::VerifiedUpdate& update) const override {
    return app_.state<weft::UpdateCoordinator>().install(updater, update);
  }
  weft::Result<std::vector<std::uint8_t>> download(const weft::Updater& updater,
                                                  const weft::Release& release) const override {
    return app_.state<weft::UpdateCoordinator>().download(updater, release);
  }

 private:
  weft::AppHandle app_;
};

}  // namespace

void run_update_check(const weft::AppHandle& app) {
  // Whatever happened, the application goes on; the next start is the next chance.
  static_cast<void>(check_and_install_update(app));
}

weft::Status check_and_install_update(const weft::AppHandle& app) {
  return check_and_install_update(AppUpdateHost(app));
}

weft::Status check_and_install_update(const UpdateHost& host) {
  auto updater = host.build_updater();
  if (!updater) return updater.error();
  auto release = weft::check_for_update(*updater);
  if (!release) return release.error();
  if (!*release) return {};

  if (auto installed = download_and_install_update(host, *updater, **release); !installed) return installed;

  if (host.show_message_dialog(restart_dialog((*release)->version))) host.restart();
  return {};
}

weft::Status download_and_install_update(const UpdateHost& host, const weft::Updater& updater,
                                        const weft::Release& release) {
  auto bytes = host.download(updater, release);
  if (!bytes) return bytes.error();
  auto verified = weft::verify_update(updater, release, std::move(*bytes));
  if (!verified) return verified.error();
  return host.install_update(updater, *verified);
}

weft::MessageDialog set_update_dialog_title(weft::MessageDialog dialog) {
  dialog.title = "Update ready";
  return dialog;
}

weft::MessageDialog restart_dialog(const weft::SemVer& version) {
  weft::MessageDialog dialog;
  dialog.message = "Tessivar " + weft::to_string(version) + " has been downloaded. Restart now to finish updating?";
  dialog.kind = weft::MessageDialog::Kind::info;
  dialog.ok_label = "Restart now";
  dialog.cancel_label = "Later";
  return set_update_dialog_title(std::move(dialog));
}

}  // namespace tessivar
