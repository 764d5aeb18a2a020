#!/usr/bin/env python3
"""Draws the programs' icon and writes it as a Windows .ico file.

    make_icon.py OUTPUT.ico

A white pharmacy cross on a green rounded square, at the sizes Windows asks
for (16, 24, 32, 48 and 256 pixels): the small ones as 32-bit bitmaps, the
large one as PNG, as Windows Vista and later read them. Each size is drawn
from the same shapes with 4 x 4 samples a pixel, so edges are smooth at
every size. Nothing but the standard library: the same bytes on every build.
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4

GREEN_TOP = (38, 160, 110)
GREEN_BOTTOM = (18, 110, 74)
EDGE = (10, 72, 48)
WHITE = (255, 255, 255)


def in_rounded_square(x, y, inset, radius):
    """Whether the point (x, y) of the unit square is inside the rounded square."""
    low, high = inset + radius, 1.0 - inset - radius
    dx = max(low - x, 0.0, x - high)
    dy = max(low - y, 0.0, y - high)
    return dx * dx + dy * dy <= radius * radius


def in_cross(x, y):
    half_width, half_length = 0.13, 0.31
    cx, cy = abs(x - 0.5), abs(y - 0.5)
    return (cx <= half_width and cy <= half_length) or (cy <= half_width and cx <= half_length)


def colour_at(x, y):
    """The colour (r, g, b, a) of one sample, y growing downwards."""
    if not in_rounded_square(x, y, 0.04, 0.2):
        return (0, 0, 0, 0)
    if not in_rounded_square(x, y, 0.075, 0.165):
        return EDGE + (255,)
    if in_cross(x, y):
        return WHITE + (255,)
    blend = min(max((y - 0.075) / 0.85, 0.0), 1.0)
    return tuple(round(t + (b - t) * blend) for t, b in zip(GREEN_TOP, GREEN_BOTTOM)) + (255,)


def draw(size):
    """The image's rows, top first, each pixel (r, g, b, a) straight alpha."""
    rows = []
    step = 1.0 / (size * SAMPLES)
    for row in range(size):
        pixels = []
        for column in range(size):
            sums = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at(
                        (column * SAMPLES + sx + 0.5) * step, (row * SAMPLES + sy + 0.5) * step
                    )
                    sums[0] += r * a
                    sums[1] += g * a
                    sums[2] += b * a
                    sums[3] += a
            alpha = sums[3]
            if alpha == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(
                    tuple(round(c / alpha) for c in sums[:3]) + (round(alpha / SAMPLES**2),)
                )
        rows.append(pixels)
    return rows


def as_bitmap(rows):
    """An icon entry as a DIB: the header with twice the height, BGRA rows
    bottom first, then the 1-bit mask (all shown: the alpha says it)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def as_png(rows):
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def icon_file():
    images = [(size, as_png(draw(size)) if size >= 256 else as_bitmap(draw(size))) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as output:
        output.write(icon_file())


if __name__ == "__main__":
    main()
