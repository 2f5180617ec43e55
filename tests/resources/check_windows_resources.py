#!/usr/bin/env python3
"""Compiles the Windows resource script and reads the compiled .res back.

  check_windows_resources.py --windres W --preprocessor CC --rc FILE --include DIR... \
      --window-icon RGBA_INC --out FILE.res

Checks the version information, the manifest's one dependency and the icon group (its id, the
six PNG images in order), and that the group's 32 px image is the window icon's own pixels.
"""

import argparse
import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ENGLISH_US = 1033
ARGS = None


def read_id(data, at):
    """A resource type or name: an ordinal (0xFFFF, number) or a UTF-16 text."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def align4(at):
    return (at + 3) & ~3


def read_res(data):
    """{(type, name): (language, bytes)} of every resource in a .res file."""
    resources = {}
    at = 0
    while at < len(data):
        size, header_size = struct.unpack_from("<II", data, at)
        kind, after = read_id(data, at + 8)
        name, after = read_id(data, after)
        after = align4(after)
        _, _, language, _, _ = struct.unpack_from("<IHHII", data, after)
        body = data[at + header_size : at + header_size + size]
        if not (size == 0 and kind == 0):  # the file's leading empty entry
            assert (kind, name) not in resources, (kind, name)
            resources[(kind, name)] = (language, body)
        at = align4(at + header_size + size)
    return resources


def read_version_node(data, at):
    """One node of the version tree: (key, value, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    if kind == 1:  # text: the length counts UTF-16 units, the terminator included
        value = data[value_at : value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        child_at = align4(value_at + 2 * value_length)
    else:
        value = data[value_at : value_at + value_length]
        child_at = align4(value_at + value_length)
    children = []
    while child_at < end:
        child, child_at = read_version_node(data, child_at)
        children.append(child)
        child_at = align4(child_at)
    return (key, value, children), end


def decode_png(data):
    """(width, height, RGBA bytes) of an 8-bit RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG image"
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), "not plain 8-bit RGBA"
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (stride + 1) : (y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


class CompiledResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        command = [ARGS.windres, "--preprocessor=" + ARGS.preprocessor]
        command += ["--preprocessor-arg=" + arg for arg in ("-E", "-xc", "-DRC_INVOKED")]
        for directory in ARGS.include:
            command.append("--include-dir=" + directory)
        command += ["-O", "res", "-o", ARGS.out, ARGS.rc]
        subprocess.run(command, check=True)
        with open(ARGS.out, "rb") as res:
            cls.resources = read_res(res.read())

    def resource(self, kind, name):
        self.assertIn((kind, name), self.resources)
        language, body = self.resources[(kind, name)]
        self.assertEqual(language, ENGLISH_US)
        return body

    def test_holds_exactly_these_resources(self):
        expected = {(RT_VERSION, 1), (RT_MANIFEST, 1), (RT_GROUP_ICON, 32512)}
        expected |= {(RT_ICON, n) for n in range(1, 7)}
        self.assertEqual(set(self.resources), expected)
        for kind, name in expected:
            self.resource(kind, name)

    def test_version_information(self):
        (key, fixed, children), _ = read_version_node(self.resource(RT_VERSION, 1), 0)
        self.assertEqual(key, "VS_VERSION_INFO")
        fields = struct.unpack("<13I", fixed)
        self.assertEqual(fields[0], 0xFEEF04BD)
        self.assertEqual(fields[2:6], (0x00000004, 0, 0x00000004, 0))  # 0.4.0.0 twice
        self.assertEqual(fields[7], 0)  # no file flags
        self.assertEqual(fields[8], 0x00040004)  # Windows NT, 32-bit interface
        self.assertEqual(fields[9], 1)  # an application

        blocks = {child[0]: child for child in children}
        self.assertEqual(set(blocks), {"StringFileInfo", "VarFileInfo"})
        tables = blocks["StringFileInfo"][2]
        self.assertEqual([table[0] for table in tables], ["000004b0"])
        strings = {name: value for name, value, _ in tables[0][2]}
        copyright_text = strings.pop("LegalCopyright")
        self.assertIn("Kestrelworks", copyright_text)
        self.assertEqual(
            strings,
            {
                "CompanyName": "Kestrelworks",
                "FileDescription": "Tessivar",
                "FileVersion": "0.4.0",
                "ProductName": "Tessivar",
                "ProductVersion": "0.4.0",
            },
        )
        translations = blocks["VarFileInfo"][2]
        self.assertEqual([(k, v) for k, v, _ in translations], [("Translation", b"\0\0\xb0\x04")])

    def test_manifest_has_only_the_common_controls_dependency(self):
        ns = "{urn:schemas-microsoft-com:asm.v1}"
        root = ElementTree.fromstring(self.resource(RT_MANIFEST, 1))
        self.assertEqual([child.tag for child in root], [ns + "dependency"])
        dependency = root[0]
        self.assertEqual([child.tag for child in dependency], [ns + "dependentAssembly"])
        identities = list(dependency[0])
        self.assertEqual([child.tag for child in identities], [ns + "assemblyIdentity"])
        self.assertEqual(
            identities[0].attrib,
            {
                "type": "win32",
                "name": "Microsoft.Windows.Common-Controls",
                "version": "6.0.0.0",
                "processorArchitecture": "*",
                "publicKeyToken": "6595b64144ccf1df",
                "language": "*",
            },
        )

    def test_icon_group_lists_six_png_images_in_order(self):
        group = self.resource(RT_GROUP_ICON, 32512)
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 6))
        listed = []
        for i in range(count):
            width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * i
            )
            image = self.resource(RT_ICON, icon_id)
            self.assertEqual(size, len(image))
            self.assertEqual((colours, planes, bits), (0, 1, 32))
            pixels_wide, pixels_high, _ = decode_png(image)
            self.assertEqual((pixels_wide, pixels_high), (width or 256, height or 256))
            listed.append((icon_id, width, height))
        self.assertEqual(
            listed, [(1, 32, 32), (2, 16, 16), (3, 24, 24), (4, 48, 48), (5, 64, 64), (6, 0, 0)]
        )

    def test_icons_show_the_window_icons_design(self):
        with open(ARGS.window_icon) as include:
            window_icon = bytes(int(h, 16) for h in re.findall(r"0x([0-9a-fA-F]{2})", include.read()))
        self.assertEqual(len(window_icon), 4096)
        _, _, rgba = decode_png(self.resource(RT_ICON, 1))
        self.assertEqual(rgba, window_icon)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--windres", required=True)
    parser.add_argument("--preprocessor", required=True)
    parser.add_argument("--rc", required=True)
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--window-icon", required=True)
    parser.add_argument("--out", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
