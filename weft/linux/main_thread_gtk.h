// The GTK main thread: GTK, WebKit and JavaScriptCore objects are touched there only.
#pragma once

#include <functional>

namespace weft::linux_gtk {

// Called once, on the thread that initialises GTK and later runs its loop.
void mark_main_thread();
bool is_main_thread();
// Thread-safe; the task runs later on the main loop, never inside this call.
void post_to_main_thread(std::function<void()> task);

}  // namespace weft::linux_gtk
