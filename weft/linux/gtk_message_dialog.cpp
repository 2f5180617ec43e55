#include "gtk_message_dialog.h"

namespace weft::linux_gtk {
namespace {

GtkMessageType message_type(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::info: return GTK_MESSAGE_INFO;
    case MessageDialog::Kind::warning: return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::error: return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_INFO;
}

// Button texts are the caller's own words, so an underscore in them is shown, not a mnemonic.
void add_button(GtkDialog* dialog, const std::string& text, int response) {
  GtkWidget* button = gtk_dialog_add_button(dialog, text.c_str(), response);
  gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
}

}  // namespace

GtkWidget* create_message_dialog(const MessageDialog& dialog, GtkWindow* parent) {
  GtkWidget* widget = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(dialog.kind), GTK_BUTTONS_NONE,
                                             "%s", dialog.message.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  if (!parent) gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
  // GTK puts the affirmative button last, at the right end, so the declining one is added first.
  if (dialog.cancel_label) add_button(GTK_DIALOG(widget), *dialog.cancel_label, GTK_RESPONSE_REJECT);
  add_button(GTK_DIALOG(widget), dialog.ok_label.value_or("OK"), accept_response);
  gtk_dialog_set_default_response(GTK_DIALOG(widget), accept_response);
  return widget;
}

}  // namespace weft::linux_gtk
