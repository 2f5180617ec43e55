// Owning pointers for GLib objects, so every reference taken is released on every path.
#pragma once

#include <glib-object.h>

#include <memory>

namespace weft::linux_gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace weft::linux_gtk
