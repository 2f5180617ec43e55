#!/usr/bin/env python3
"""Draws the application icon at every size the program and its packages need.

The design is one vector drawing: a rounded square in the brand green with transparent corners and
a light serif capital T in the middle. Each size is rendered from the drawing itself (not scaled
from a large bitmap), with exact horizontal coverage and several sample rows a pixel, so small
sizes stay crisp. Only the Python standard library is used, so the output is the same everywhere.

Writes, relative to the repository root:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png  bundle icons
  icons/icon.icns                                          macOS bundle icon (PNG entries)
  icons/icon.ico       PNG images of 32, 16, 24, 48, 64 and 256 px in that order; the Windows
                       resource script builds its icon group from it, keeping this order
  config/default_window_icon_rgba.inc                      32 x 32 RGBA for the window icon
"""

import math
import pathlib
import struct
import sys
import zlib

BRAND = (0x1E, 0x5C, 0x46)
LIGHT = (0xFB, 0xFA, 0xF8)
CORNER_RADIUS = 0.2237  # of the side, the usual app-icon rounding
SAMPLE_ROWS = 8  # sample rows a pixel; coverage along each row is exact


def quadratic(p0, control, p1, steps=10):
    """Points of a quadratic Bezier curve after p0, up to and including p1."""
    points = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        points.append(
            (
                u * u * p0[0] + 2 * u * t * control[0] + t * t * p1[0],
                u * u * p0[1] + 2 * u * t * control[1] + t * t * p1[1],
            )
        )
    return points


def rounded_square():
    """The outline of the unit square with rounded corners, clockwise (y grows downwards)."""
    r = CORNER_RADIUS
    corners = [((1 - r, r), -90), ((1 - r, 1 - r), 0), ((r, 1 - r), 90), ((r, r), 180)]
    points = []
    for (cx, cy), start in corners:
        for i in range(17):
            angle = math.radians(start + 90 * i / 16)
            points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def serif_t():
    """The capital T: a thin bar with bracketed serifs at both ends, a stem and a foot slab.

    The right half is drawn from the top centre down to the bottom centre, then mirrored.
    """
    stem = 0.052  # half the stem's width
    bar_top, bar_bottom = 0.2375, 0.3055
    arm, serif_bottom = 0.252, 0.4125
    foot_top, foot_bottom, foot = 0.7445, 0.7625, 0.135
    right = [(0.5, bar_top), (0.5 + arm, bar_top), (0.5 + arm + 0.008, serif_bottom)]
    right.append((0.5 + arm - 0.012, serif_bottom))
    right += quadratic(right[-1], (0.5 + arm - 0.027, bar_bottom), (0.5 + arm - 0.11, bar_bottom))
    right.append((0.5 + stem + 0.04, bar_bottom))
    right += quadratic(right[-1], (0.5 + stem, bar_bottom), (0.5 + stem, bar_bottom + 0.045))
    right.append((0.5 + stem, foot_top - 0.05))
    right += quadratic(right[-1], (0.5 + stem + 0.003, foot_top), (0.5 + foot, foot_top + 0.002))
    right += [(0.5 + foot, foot_bottom), (0.5, foot_bottom)]
    left = [(1 - x, y) for x, y in reversed(right[1:-1])]
    return right + left


def coverage(polygon, size):
    """The fraction of each pixel that the polygon covers, row by row from the top."""
    edges = [
        (x0 * size, y0 * size, x1 * size, y1 * size)
        for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1])
        if y0 != y1
    ]
    rows = []
    weight = 1.0 / SAMPLE_ROWS
    for py in range(size):
        partial = [0.0] * (size + 1)
        full = [0.0] * (size + 1)
        for sample in range(SAMPLE_ROWS):
            y = py + (sample + 0.5) / SAMPLE_ROWS
            crossings = sorted(
                x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                for x0, y0, x1, y1 in edges
                if min(y0, y1) <= y < max(y0, y1)
            )
            for a, b in zip(crossings[0::2], crossings[1::2]):
                a, b = max(a, 0.0), min(b, float(size))
                if a >= b:
                    continue
                first, last = int(a), min(int(b), size - 1)
                if first == last:
                    partial[first] += (b - a) * weight
                    continue
                partial[first] += (first + 1 - a) * weight
                partial[last] += (b - last) * weight
                full[first + 1] += weight
                full[last] -= weight
        row, running = [], 0.0
        for px in range(size):
            running += full[px]
            row.append(min(1.0, running + partial[px]))
        rows.append(row)
    return rows


def render(size):
    """RGBA bytes of the icon at this size, rows from the top."""
    square = coverage(rounded_square(), size)
    letter = coverage(serif_t(), size)
    out = bytearray()
    for square_row, letter_row in zip(square, letter):
        for alpha, ink in zip(square_row, letter_row):
            out += bytes(round(b + (l - b) * ink) for b, l in zip(BRAND, LIGHT))
            out.append(round(alpha * 255))
    return bytes(out)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = size * 4
    raw = b"".join(b"\0" + rgba[y * stride : (y + 1) * stride] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico(images):
    """An icon file of PNG images, in the order given; 256 px is written as 0 in the directory."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + data


ICNS_TYPES = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
              (b"ic09", 512), (b"ic10", 1024)]


def icns(pngs):
    body = b"".join(kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size]
                    for kind, size in ICNS_TYPES)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def c_array(rgba):
    lines = []
    for start in range(0, len(rgba), 16):
        lines.append(" ".join(f"0x{b:02x}," for b in rgba[start : start + 16]))
    return (
        "// Generated by scripts/make-icons: the window icon, 32 x 32 RGBA, rows from the top.\n"
        + "\n".join(lines)
        + "\n"
    )


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    sizes = sorted({16, 24, 32, 48, 64, 128, 256} | {size for _, size in ICNS_TYPES})
    rgba = {size: render(size) for size in sizes}
    pngs = {size: png(size, rgba[size]) for size in sizes}
    outputs = {
        "icons/32x32.png": pngs[32],
        "icons/128x128.png": pngs[128],
        "icons/128x128@2x.png": pngs[256],
        "icons/icon.icns": icns(pngs),
        "icons/icon.ico": ico([(size, pngs[size]) for size in (32, 16, 24, 48, 64, 256)]),
        "config/default_window_icon_rgba.inc": c_array(rgba[32]).encode(),
    }
    for name, data in outputs.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"{name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
