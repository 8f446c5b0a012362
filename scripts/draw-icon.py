#!/usr/bin/env python3
"""Draws the editor's icon, src/TarvelEditor.ico: a gold "T" on a blue shield, at 16, 32 and 48 pixels.

The icon is committed; run this again only to change it: scripts/draw-icon.py src/TarvelEditor.ico
The Linux package's menu icons are the same drawing as PNG files, at any size:
scripts/draw-icon.py --png SIZE FILE
"""
import struct
import sys
import zlib

BLUE, DARK, GOLD, EDGE = (40, 78, 160), (18, 36, 84), (236, 190, 60), (120, 84, 20)


def pixel(size, x, y):
    """The colour (r, g, b, a) at the centre of pixel x, y of an icon of size pixels."""
    u, v = (x + 0.5) / size, (y + 0.5) / size  # 0..1, v downwards
    # The shield: straight sides down to 55%, then a point at the bottom.
    half = 0.42 if v < 0.55 else 0.42 * max(0.0, (0.97 - v) / 0.42)
    inside = 0.06 <= v <= 0.97 and abs(u - 0.5) <= half
    if not inside:
        return (0, 0, 0, 0)
    border = 1.6 / size
    near_edge = v < 0.06 + border or abs(u - 0.5) > half - border * (1.0 if v < 0.55 else 1.6)
    if near_edge:
        return DARK + (255,)
    bar = 0.20 <= v <= 0.33 and 0.24 <= u <= 0.76
    stem = 0.20 <= v <= 0.80 and 0.43 <= u <= 0.57
    if bar or stem:
        return GOLD + (255,)
    return BLUE + (255,)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up, as a DIB
        rows.append(b"".join(bytes((b, g, r, a)) for r, g, b, a in (pixel(size, x, y) for x in range(size))))
    xor = b"".join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for y in reversed(range(size)):
        bits = 0
        row = bytearray(mask_stride)
        for x in range(size):
            if pixel(size, x, y)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def png(size):
    """The icon at size pixels as a PNG file: 8-bit RGBA rows, each with filter type 0."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(size, x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(path):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as f:
            f.write(png(int(sys.argv[2])))
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "src/TarvelEditor.ico")
