// Native message dialogs on GTK: a message, a kind and one or two buttons, with no owner window
// unless one is given.
#pragma once

#include <gtk/gtk.h>

#include "weft/dialog.h"

namespace weft::linux_gtk {

// The response of the accepting (first) button; every other answer declines.
inline constexpr int accept_response = GTK_RESPONSE_ACCEPT;

// A new, not yet shown dialog: the accepting button with `ok_label` (or "OK"), and a declining
// one with `cancel_label` when it is given. The caller shows and destroys it.
GtkWidget* create_message_dialog(const MessageDialog& dialog, GtkWindow* parent);


}  // namespace weft::linux_gtk
