#include "update_task.h"

#include <string>
#include <utility>

#include "weft/context.h"

namespace tessivar {
namespace {

class AppUpdateHost final : public UpdateHost {
 public:
  explicit AppUpdateHost(weft::AppHandle app) : app_(std::move(app)) {}

  weft::Result<weft::Updater> build_updater() const override {
    const auto& settings = app_.context().config.facility_settings;
    const auto section = settings.find("updater");
    // The built-in configuration always has the section; without it the build itself is broken.
    if (section == settings.end()) weft::fatal("the updater's settings are missing");
    weft::UpdaterOptions options;
    options.current_version = app_.context().package_info.version;
    options.current_exe_args = app_.args();
    return weft::build_updater(section->second, std::move(options));
  }

  bool show_message_dialog(const weft::MessageDialog& dialog) const override {
    return app_.show_message_dialog(dialog);
  }

  void restart() const override { app_.restart(); }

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

  if (auto installed = download_and_install_update(*updater, **release); !installed) return installed;

  if (host.show_message_dialog(restart_dialog((*release)->version))) host.restart();
  return {};
}

weft::Status download_and_install_update(const weft::Updater& updater, const weft::Release& release) {
  auto bytes = weft::download_update(updater, release);
  if (!bytes) return bytes.error();
  auto verified = weft::verify_update(updater, release, std::move(*bytes));
  if (!verified) return verified.error();
  return weft::install_update(updater, *verified);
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
