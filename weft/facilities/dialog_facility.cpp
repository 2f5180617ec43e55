// The dialog facility's message dialog, which also stands in for the page's alert and confirm.
#include <memory>

#include "weft/dialog.h"
#include "weft/facilities.h"
#include "weft_facility_js.h"

namespace weft::facilities {
namespace {

Result<MessageDialog::Kind> dialog_kind(const Invocation& call) {
  Result<std::optional<std::string>> kind = call.optional_text_argument("kind");
  if (!kind) return kind.error();
  if (!*kind || **kind == "info") return MessageDialog::Kind::info;
  if (**kind == "warning") return MessageDialog::Kind::warning;
  if (**kind == "error") return MessageDialog::Kind::error;
  return call.invalid_argument("kind", "expected \"info\", \"warning\" or \"error\"");
}

// Arguments: message, and optionally title (the application's name by default), kind,
// okButtonLabel and cancelButtonLabel. A cancel label alone still gets an accepting button.
Result<MessageDialog> message_dialog(const Invocation& call) {
  MessageDialog dialog;
  Result<std::string> message = call.text_argument("message");
  if (!message) return message.error();
  dialog.message = std::move(*message);
  Result<std::optional<std::string>> title = call.optional_text_argument("title");
  if (!title) return title.error();
  dialog.title = title->value_or(call.app().context().package_info.name);
  Result<MessageDialog::Kind> kind = dialog_kind(call);
  if (!kind) return kind.error();
  dialog.kind = *kind;
  Result<std::optional<std::string>> ok = call.optional_text_argument("okButtonLabel");
  if (!ok) return ok.error();
  Result<std::optional<std::string>> cancel = call.optional_text_argument("cancelButtonLabel");
  if (!cancel) return cancel.error();
  dialog.ok_label = std::move(*ok);
  dialog.cancel_label = std::move(*cancel);
  if (dialog.cancel_label && !dialog.ok_label) dialog.ok_label = "OK";
  return dialog;
}

// Answers true when the accepting button was chosen. The dialog holds no thread: its answer
// answers the call, whenever the user gives it.
void message(Invocation& call) {
  Result<MessageDialog> dialog = message_dialog(call);
  if (!dialog) return call.reject(dialog.error().message);
  auto pending = std::make_shared<Invocation>(std::move(call));
  pending->app().show_message_dialog(*dialog, [pending](bool accepted) { pending->resolve(accepted); });
}

}  // namespace

Facility dialog() {
  Facility facility{"dialog", std::string(facility_js::dialog_window), {}, {}};
  facility.commands = {{"message", message}};
  return facility;
}

}  // namespace weft::facilities
