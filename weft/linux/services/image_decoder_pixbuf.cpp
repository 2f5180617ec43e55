// PNG, JPEG, ICO and the other formats gdk-pixbuf reads, decoded to RGBA.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "linux_services.h"

namespace weft::linux_services {
namespace {

struct LoaderUnref {
  void operator()(GdkPixbufLoader* loader) const {
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
};

struct SizeCheck {
  int width = 0;
  int height = 0;
};

// Told the size before any pixel is decoded; a picture too large is shrunk to a single pixel so
// that its pixels are never held, and refused afterwards.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* size = static_cast<SizeCheck*>(data);
  size->width = width;
  size->height = height;
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_image_pixels) {
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

std::string error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return make_error("the image is empty");
  std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(gdk_pixbuf_loader_new());
  SizeCheck size;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &size);
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) &&
                    gdk_pixbuf_loader_close(loader.get(), &error);
  // The size decides first: a picture too large is refused as such, whole or cut short.
  const std::uint64_t pixels = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
  if (pixels > max_image_pixels) {
    if (error) g_error_free(error);
    return make_error("the image is " + std::to_string(size.width) + "×" + std::to_string(size.height) +
                      " pixels, more than the " + std::to_string(max_image_pixels) + " allowed");
  }
  if (!read) return make_error("the bytes are not an image in a known format: " + error_text(error));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return make_error("the bytes are not an image in a known format");
  // Every picture is handed on with an alpha channel, eight bits a sample.
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  if (!with_alpha) return make_error("the image could not be converted to RGBA");
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha));
  const int stride = gdk_pixbuf_get_rowstride(with_alpha);
  const guint8* rows = gdk_pixbuf_read_pixels(with_alpha);
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * y, rows + static_cast<std::size_t>(stride) * y, row);
  }
  g_object_unref(with_alpha);
  if (image.width == 0 || image.height == 0) return make_error("the image has no pixels");
  return image;
}

}  // namespace weft::linux_services
