/*
 * Page commands that make RGBA images and keep each as a resource of the calling web view,
 * answered to the page by its id. An image comes from raw pixels, from encoded bytes in the call,
 * or from a file read through the fs scope; the encoded forms are decoded by the platform
 * services, and hand_over registers the result. rgba and size later find the image again by that
 * id. icon_from and icon_argument turn either such an id or an image file's bytes into a menu icon
 * for other facilities.
 */
#include <cmath>
#include <filesystem>

#include "core_facility_parts.h"
#include "image_resource.h"
#include "weft/fs_scope.h"
#include "weft/platform_services.h"
#include "weft/text.h"

namespace weft::facilities {
namespace {

// A picture file larger than this is not read: no supported picture of max_image_pixels needs it.
constexpr std::uint64_t max_image_file_bytes = 128ull * 1024 * 1024;

Result<std::uint32_t> dimension_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  // The value is checked as a 64-bit number before it is narrowed, so 0 and anything above
  // 4294967295 are refused rather than wrapped.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() == 0 || value->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument(key, "expected a whole number of pixels above 0");
  }
  return value->get<std::uint32_t>();
}

// A JSON array of byte values, as the page sends a Uint8Array it made into an array.
Result<std::vector<std::uint8_t>> byte_values(const Json& value) {
  if (!value.is_array()) return make_error("expected an array of bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const Json& byte : value) {
    // Negative and fractional values fail is_number_unsigned, so only whole numbers 0 to 255 pass.
    if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
      return make_error("expected an array of bytes (whole numbers 0 to 255)");
    }
    bytes.push_back(byte.get<std::uint8_t>());
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> bytes_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  Result<std::vector<std::uint8_t>> bytes = byte_values(*value);
  // The message is kept but the error is raised again under the argument's key.
  if (!bytes) return call.invalid_argument(key, bytes.error().message);
  return bytes;
}

Result<ResourceId> rid_argument(const Invocation& call) {
  Result<Json> value = call.json_argument("rid");
  if (!value) return value.error();
  // The bound is checked before get<ResourceId>, so an oversized number is refused rather than cut
  // down.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument("rid", "expected a resource id");
  }
  return value->get<ResourceId>();
}

void hand_over(Invocation& call, Result<RgbaImage> image) {
  // A failed decode rejects with its message; a success becomes a web view resource whose id is
  // the answer.
  if (!image) return call.reject(image.error().message);
  call.resolve(call.webview().add_resource(std::make_shared<ImageResource>(std::move(*image))));
}

void new_image(Invocation& call) {
  Result<std::uint32_t> width = dimension_argument(call, "width");
  if (!width) return call.reject(width.error().message);
  Result<std::uint32_t> height = dimension_argument(call, "height");
  if (!height) return call.reject(height.error().message);
  // Multiplied in 64 bits so large sides cannot wrap: 65536×65536 gives 4294967296.
  const std::uint64_t pixels = static_cast<std::uint64_t>(*width) * *height;
  if (pixels > max_image_pixels) {
    return call.reject("an image of " + std::to_string(*width) + "×" + std::to_string(*height) +
                       " pixels is larger than the " + std::to_string(max_image_pixels) + " allowed");
  }
  Result<std::vector<std::uint8_t>> rgba = bytes_argument(call, "rgba");
  if (!rgba) return call.reject(rgba.error().message);
  // Four bytes per pixel, so a 2×3 image needs exactly 24; checked after the pixel limit, so the
  // product stays bounded.
  if (rgba->size() != pixels * 4) {
    return call.reject("the RGBA data has " + std::to_string(rgba->size()) + " bytes; a " + std::to_string(*width) +
                       "×" + std::to_string(*height) + " image needs " + std::to_string(pixels * 4));
  }
  hand_over(call, RgbaImage{*width, *height, std::move(*rgba)});
}

// The encoded file's bytes, as the call's raw body or as an array of numbers under "bytes".
void from_bytes(Invocation& call) {
  // A raw body takes precedence, and "bytes" is then not looked at.
  if (call.has_bytes_payload()) return hand_over(call, call.app().services().decode_image(call.bytes()));
  Result<std::vector<std::uint8_t>> bytes = bytes_argument(call, "bytes");
  if (!bytes) return call.reject(bytes.error().message);
  hand_over(call, call.app().services().decode_image(*bytes));
}

// Read through the fs scope, as the fs facility reads: the path must be one the page may read,
// and the file is opened beneath the folder that admitted it.
Result<std::vector<std::uint8_t>> read_in_scope(const Invocation& call, const std::string& text) {
  // Normalized first, so "/a/b/../c" is checked as "/a/c" both for being absolute and by the
  // scope.
  const std::filesystem::path path = path_from_utf8(text).lexically_normal();
  if (!path.is_absolute()) return make_error("the image path must be absolute: " + text);
  FsScope* scope = fs_scope(call.app());
  if (!scope) return make_error("forbidden path: " + text + " (no file-system scope is set up)");
  Result<FsScopeMatch> at = scope->check(path, FsAccess::read);
  if (!at) return at.error();
  OpenOptions options;
  options.read = true;
  // Opened through the scope match rather than the bare path, so the file is reached beneath the
  // folder that admitted it.
  Result<std::unique_ptr<OpenFile>> file = call.app().services().file_system().open(*at, options);
  if (!file) return file.error();
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    Result<std::size_t> read = (*file)->read(chunk);
    if (!read) return read.error();
    // A read of zero ends the file; an empty file yields no bytes and decoding decides what that
    // means.
    if (*read == 0) return bytes;
    // The limit is tested before the chunk is appended, so at most max_image_file_bytes are ever
    // held; a file of exactly that size is accepted.
    if (bytes.size() + *read > max_image_file_bytes) return make_error("the image file is too large: " + text);
    bytes.insert(bytes.end(), chunk, chunk + *read);
  }
}

void from_path(Invocation& call) {
  Result<std::string> path = call.text_argument("path");
  if (!path) return call.reject(path.error().message);
  Result<std::vector<std::uint8_t>> bytes = read_in_scope(call, *path);
  if (!bytes) return call.reject(bytes.error().message);
  hand_over(call, call.app().services().decode_image(*bytes));
}

Result<std::shared_ptr<ImageResource>> image_of(const Invocation& call) {
  Result<ResourceId> rid = rid_argument(call);
  if (!rid) return rid.error();
  return call.webview().resource<ImageResource>(*rid);
}

void rgba(Invocation& call) {
  Result<std::shared_ptr<ImageResource>> image = image_of(call);
  if (!image) return call.reject(image.error().message);
  call.resolve_bytes((*image)->image().rgba);
}

void size(Invocation& call) {
  Result<std::shared_ptr<ImageResource>> image = image_of(call);
  if (!image) return call.reject(image.error().message);
  call.resolve({{"width", (*image)->image().width}, {"height", (*image)->image().height}});
}

}  // namespace

Result<std::optional<MenuIcon>> icon_from(const Invocation& call, const Json& value) {
  if (value.is_null()) return std::optional<MenuIcon>();
  // A number that fits a resource id is taken as an image's id; any other number falls through to
  // byte_values and fails as not being an array.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) {
    Result<std::shared_ptr<ImageResource>> image = call.webview().resource<ImageResource>(value.get<ResourceId>());
    if (!image) return image.error();
    return std::optional<MenuIcon>((*image)->icon());
  }
  Result<std::vector<std::uint8_t>> bytes = byte_values(value);
  // The detailed byte error is replaced, since the value could have been meant as either form.
  if (!bytes) return make_error("an icon must be an image's id or the bytes of an image file");
  Result<RgbaImage> decoded = call.app().services().decode_image(*bytes);
  if (!decoded) return decoded.error();
  return std::optional<MenuIcon>(MenuIcon{decoded->width, decoded->height, std::move(decoded->rgba)});
}

Result<std::optional<MenuIcon>> icon_argument(const Invocation& call, std::string_view key) {
  const auto found = call.args().find(key);
  // An absent key means no icon, just as null does in icon_from.
  if (found == call.args().end()) return std::optional<MenuIcon>();
  Result<std::optional<MenuIcon>> icon = icon_from(call, *found);
  // Errors are reported under the key, so the page learns which argument was wrong.
  if (!icon) return call.invalid_argument(key, icon.error().message);
  return icon;
}

Facility image_facility() {
  // Only the commands are filled in; the other parts of the facility stay empty.
  Facility facility{"image", {}, {}, {}};
  facility.commands = {
      {"new", new_image}, {"from_bytes", from_bytes}, {"from_path", from_path}, {"rgba", rgba}, {"size", size},
  };
  return facility;
}

}  // namespace weft::facilities
