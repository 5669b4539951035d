#!/usr/bin/env python3
"""Writes the PNG fixtures of the reader tests with an encoder of its own
(Python's zlib for the data and the CRCs, the row filters done here).

Run once from this folder; the files are committed. The pixel, palette and
transparency formulas are repeated in tests/video/test_png.cpp."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data=b""):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr(width, height, depth, colour_type):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))


def palette_entry(i):
    return bytes([(i * 37) % 256, (i * 91) % 256, 255 - i])


def palette_pixel(x, y, colours):
    return (x + 2 * y + (x * y) % 3) % colours


def rgb_pixel(x, y, channels):
    px = [(x * 16 + y) & 255, (y * 32 + x * 3) & 255, (x * y) & 255, ((x + y) * 20) & 255]
    return px[:channels]


def noise_pixel(x, y, c):
    return ((x * x * 7 + y * y * 13 + x * y * 5 + c * 11) ^ (x * 29)) & 255


def pack_row(values, depth):
    if depth == 8:
        return bytes(values)
    per_byte = 8 // depth
    out = bytearray()
    for start in range(0, len(values), per_byte):
        byte = 0
        for i, v in enumerate(values[start:start + per_byte]):
            byte |= v << (depth * (per_byte - 1 - i))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, above, bpp):
    out = bytearray([kind])
    for j, value in enumerate(row):
        a = row[j - bpp] if j >= bpp else 0
        b = above[j] if above is not None else 0
        c = above[j - bpp] if above is not None and j >= bpp else 0
        predictor = {0: 0, 1: a, 2: b, 3: (a + b) // 2, 4: paeth(a, b, c)}.get(kind, 0)
        out.append((value - predictor) % 256)
    return bytes(out)


def image_data(rows, bpp, filters=None):
    """Filter type row % 5 unless filters gives each row's type."""
    out, above = b"", None
    for y, row in enumerate(rows):
        kind = filters[y] if filters else y % 5
        out += filter_row(kind, row, above, bpp)
        above = row
    return zlib.compress(out, 9)


def palette_rows(width, height, depth, colours):
    return [pack_row([palette_pixel(x, y, colours) for x in range(width)], depth) for y in range(height)]


def rgb_rows(width, height, channels):
    return [bytes(sum((rgb_pixel(x, y, channels) for x in range(width)), [])) for y in range(height)]


def plte(colours):
    return chunk(b"PLTE", b"".join(palette_entry(i) for i in range(colours)))


def write(name, chunks):
    with open(name, "wb") as f:
        f.write(SIGNATURE + b"".join(chunks) + chunk(b"IEND"))


def palette_file(name, width, height, depth, colours, extra=(), filters=None):
    data = image_data(palette_rows(width, height, depth, colours), 1, filters)
    write(name, [ihdr(width, height, depth, 3), plte(colours), *extra, chunk(b"IDAT", data)])


# Depths 1, 2 and 4: rows of a width that leaves a part byte, every filter.
palette_file("pal1.png", 10, 5, 1, 2)
palette_file("pal2.png", 13, 6, 2, 4)
palette_file("pal4.png", 7, 7, 4, 16, [chunk(b"tRNS", bytes([0, 128, 255]))])

# Depth 8 with the data split over IDATs of length 0 and the chunks the
# reader logs or skips (an unknown critical one among them).
data = image_data(palette_rows(33, 9, 8, 200), 1)
third = len(data) // 3
write("pal8_split.png", [
    ihdr(33, 9, 8, 3),
    chunk(b"gAMA", struct.pack(">I", 45455)),
    chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)),
    chunk(b"tIME", struct.pack(">HBBBBB", 2001, 12, 12, 10, 20, 30)),
    chunk(b"tEXt", b"Comment\0split data"),
    chunk(b"prVt", b"private"),
    chunk(b"CRIT", b"unknown critical"),
    plte(200),
    chunk(b"IDAT", data[:third]),
    chunk(b"IDAT"),
    chunk(b"IDAT", data[third:2 * third]),
    chunk(b"IDAT"),
    chunk(b"IDAT", data[2 * third:]),
])

write("rgb8.png", [ihdr(9, 8, 8, 2), chunk(b"IDAT", image_data(rgb_rows(9, 8, 3), 3))])
write("rgba8.png", [ihdr(6, 5, 8, 6), chunk(b"IDAT", image_data(rgb_rows(6, 5, 4), 4))])

# Paeth on every row of uneven data, so its ties between neighbours occur.
noise_rows = [bytes(noise_pixel(x, y, c) for x in range(16) for c in range(3)) for y in range(12)]
write("paeth.png", [ihdr(16, 12, 8, 2), chunk(b"IDAT", image_data(noise_rows, 3, [4] * 12))])

# Row 1 has filter type 7: its bytes are taken as they are.
palette_file("filter7.png", 4, 3, 8, 16, filters=[0, 7, 0])

# Placement texts: an invalid one first, then the valid one; keywords that
# only look like "Screen" are not placement texts.
screen_texts = [
    chunk(b"tEXt", b"Screen\x001 2 3"),
    chunk(b"tEXt", b"Screen\x00 10 -20\t0x1F 017"),
    chunk(b"tEXt", b"screen\x005 5 5 5"),
    chunk(b"tEXt", b"Screen \x006 6 6 6"),
]
palette_file("screen.png", 4, 2, 8, 4, screen_texts)
palette_file("screen_invalid.png", 4, 2, 8, 4, [screen_texts[0], screen_texts[2], screen_texts[3]])
