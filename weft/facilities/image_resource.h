// An image a page made (plugin:image), held as its resource; menus, tray icons and windows take
// it as their icon by its id.
#pragma once

#include "weft/app.h"
#include "weft/image.h"
#include "weft/menu.h"

namespace weft::facilities {

class ImageResource final : public Resource {
 public:
  explicit ImageResource(RgbaImage image) : image_(std::move(image)) {}
  const RgbaImage& image() const { return image_; }
  MenuIcon icon() const { return {image_.width, image_.height, image_.rgba}; }

 private:
  RgbaImage image_;
};

// An icon: the id of one of the calling page's images, or the bytes of an image file (an array
// of numbers); null is no icon.
Result<std::optional<MenuIcon>> icon_from(const Invocation& call, const Json& value);
// The same for an argument of the call; a missing one is no icon.
Result<std::optional<MenuIcon>> icon_argument(const Invocation& call, std::string_view key);

}  // namespace weft::facilities
