/*
 * Identifies a Windows update package by its leading bytes and yields the installer inside it. A
 * bare executable or MSI package is returned as a view of the input. A zip archive is read through
 * its central directory, and exactly one entry named .exe or .msi is unpacked from it, stored or
 * deflated. That entry is checked against its recorded size and CRC-32, and then its content must
 * match the kind its name claims.
 */
#include "update_package.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "inflate.h"

namespace weft {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool is_executable(Bytes bytes) { return starts_with(bytes, {'M', 'Z'}); }
// MSI packages are compound files.
bool is_msi(Bytes bytes) { return starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}); }
bool is_zip(Bytes bytes) { return starts_with(bytes, {'P', 'K', 3, 4}) || starts_with(bytes, {'P', 'K', 5, 6}); }

// Little-endian reads, as zip fields are stored. Callers must keep every byte read within the
// span.
std::uint32_t read32(Bytes bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}
std::uint16_t read16(Bytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The reflected CRC-32 recorded in zip entries (polynomial 0xEDB88320, initial and final value all
// ones). The table is built once, on first use.
std::uint32_t crc32(Bytes bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
      entries[i] = value;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

Error bad_archive(std::string_view why) { return make_error("updater: the zip archive " + std::string(why)); }

// Fields copied from one central directory entry; local_header is the offset of that entry's local
// header.
struct ArchivedFile {
  std::string name;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t crc;
  std::uint32_t packed_size;
  std::uint32_t size;
  std::uint32_t local_header;
};

std::optional<InstallerKind> installer_kind_by_name(std::string_view name) {
  // Names ending in "/" are directories and never installers. The suffix test ignores ASCII case,
  // so "SETUP.EXE" counts as an executable.
  if (name.empty() || name.back() == '/') return std::nullopt;
  const auto ends_with = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
      char c = name[name.size() - suffix.size() + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  if (ends_with(".exe")) return InstallerKind::exe;
  if (ends_with(".msi")) return InstallerKind::msi;
  return std::nullopt;
}

// The central directory, found through its end record at the archive's end.
Result<std::vector<ArchivedFile>> read_central_directory(Bytes zip) {
  constexpr std::size_t end_record_size = 22;
  if (zip.size() < end_record_size) return bad_archive("is cut short");
  std::optional<std::size_t> end;
  // The 22-byte end record may be followed by a comment of up to 65535 bytes, so the backward scan
  // goes no further than that from the end. For example, a 100-byte archive is scanned from offset
  // 78 down to 0.
  const std::size_t lowest = zip.size() > end_record_size + 0xFFFF ? zip.size() - end_record_size - 0xFFFF : 0;
  for (std::size_t at = zip.size() - end_record_size + 1; at-- > lowest;) {
    if (read32(zip, at) == 0x06054b50) {
      end = at;
      break;
    }
  }
  if (!end) return bad_archive("has no central directory");
  const std::uint16_t count = read16(zip, *end + 10);
  const std::uint32_t size = read32(zip, *end + 12);
  const std::uint32_t offset = read32(zip, *end + 16);
  // A field at its all-ones maximum means the real value lives in a zip64 record, which this
  // reader does not follow.
  if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) return bad_archive("is in the zip64 form, which is not read");
  // The whole directory must lie before its end record.
  if (std::size_t{offset} + size > *end) return bad_archive("is damaged");

  std::vector<ArchivedFile> files;
  std::size_t at = offset;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Each entry's fixed 46-byte part must fit inside the declared directory and begin with the
    // entry signature. The name, extra field and comment that follow vary in length.
    if (at + 46 > std::size_t{offset} + size || read32(zip, at) != 0x02014b50) return bad_archive("is damaged");
    const std::size_t name_length = read16(zip, at + 28);
    const std::size_t extra_length = read16(zip, at + 30);
    const std::size_t comment_length = read16(zip, at + 32);
    if (at + 46 + name_length > zip.size()) return bad_archive("is damaged");
    // Offsets follow the central directory entry layout: flags at 8, method at 10, CRC at 16,
    // packed and unpacked sizes at 20 and 24, and the local header offset at 42.
    files.push_back({std::string(reinterpret_cast<const char*>(zip.data() + at + 46), name_length), read16(zip, at + 8),
                     read16(zip, at + 10), read32(zip, at + 16), read32(zip, at + 20), read32(zip, at + 24),
                     read32(zip, at + 42)});
    at += 46 + name_length + extra_length + comment_length;
  }
  return files;
}

Result<std::vector<std::uint8_t>> unpack(Bytes zip, const ArchivedFile& file) {
  // Bit 0 of the general-purpose flags marks an encrypted entry.
  if (file.flags & 1) return bad_archive("holds an encrypted installer");
  const std::size_t header = file.local_header;
  if (header + 30 > zip.size() || read32(zip, header) != 0x04034b50) return bad_archive("is damaged");
  // The data starts after the local header's 30 fixed bytes plus that header's own name and extra
  // lengths, which can differ from the central directory's.
  const std::size_t data = header + 30 + read16(zip, header + 26) + read16(zip, header + 28);
  // The size is compared as a subtraction so that adding packed_size to data cannot wrap around.
  if (data > zip.size() || zip.size() - data < file.packed_size) return bad_archive("is damaged");
  const Bytes packed = zip.subspan(data, file.packed_size);

  std::vector<std::uint8_t> bytes;
  // Method 0 is stored as is and method 8 is deflate; inflate_raw is given the expected unpacked
  // size.
  if (file.method == 0) {
    bytes.assign(packed.begin(), packed.end());
  } else if (file.method == 8) {
    Result<std::vector<std::uint8_t>> inflated = detail::inflate_raw(packed, file.size);
    if (!inflated) return bad_archive("is damaged: " + inflated.error().message);
    bytes = std::move(inflated).value();
  } else {
    return bad_archive("packs its installer with a method other than deflate");
  }
  // Both methods end in the same size and CRC check, so stored entries are verified too.
  if (bytes.size() != file.size || crc32(bytes) != file.crc) return bad_archive("is damaged");
  return bytes;
}

Result<InstallerPackage> read_zip_package(Bytes zip) {
  Result<std::vector<ArchivedFile>> files = read_central_directory(zip);
  if (!files) return files.error();
  const ArchivedFile* installer = nullptr;
  std::optional<InstallerKind> kind;
  for (const ArchivedFile& file : *files) {
    const std::optional<InstallerKind> file_kind = installer_kind_by_name(file.name);
    if (!file_kind) continue;
    // Entries whose names are not installers are skipped, but a second installer is an error
    // rather than a choice.
    if (installer != nullptr) return bad_archive("holds more than one installer");
    installer = &file;
    kind = file_kind;
  }
  if (installer == nullptr) return bad_archive("holds no installer (.exe or .msi)");
  Result<std::vector<std::uint8_t>> bytes = unpack(zip, *installer);
  if (!bytes) return bytes.error();
  // The unpacked bytes must begin with the signature of the kind the name claims, so a renamed
  // file of another kind is rejected.
  const bool content_matches = *kind == InstallerKind::exe ? is_executable(*bytes) : is_msi(*bytes);
  if (!content_matches) return bad_archive("holds an installer whose content does not match its name");
  // package is left empty, so installer() returns the unpacked bytes.
  return InstallerPackage{*kind, {}, std::move(bytes).value()};
}

}  // namespace

Result<InstallerPackage> read_installer_package(Bytes package) {
  // The executable and MSI signatures are tested before the zip one, and only a zip is parsed
  // further.
  if (is_executable(package)) return InstallerPackage{InstallerKind::exe, package, {}};
  if (is_msi(package)) return InstallerPackage{InstallerKind::msi, package, {}};
  if (is_zip(package)) return read_zip_package(package);
  return make_error("updater: the package is neither a Windows installer, an MSI package nor a zip archive");
}

}  // namespace weft
