/*
 * Records each file dialog and answers it at once with the next queued list of paths.
 */
#include "weft/testing/headless.h"

namespace weft::testing {

void HeadlessBackend::show_file_dialog(const FileDialog& dialog,
                                       std::function<void(std::vector<std::filesystem::path>)> answered) {
  file_dialogs_.push_back(dialog);
  std::vector<std::filesystem::path> chosen;
  if (!file_dialog_answers_.empty()) {
    chosen = std::move(file_dialog_answers_.front());
    file_dialog_answers_.pop_front();
  }
  // With no answer queued the list stays empty, standing for a cancelled dialog.
  answered(std::move(chosen));
}

void HeadlessBackend::answer_file_dialogs(std::vector<std::vector<std::filesystem::path>> answers) {
  for (auto& answer : answers) file_dialog_answers_.push_back(std::move(answer));
}

}  // namespace weft::testing
