#!/usr/bin/env python3
"""Draws the program's pictures: the window's icon (cvr30conv.png, 32 x 32, 16 colours), the logo
(logo.png, 300 x 80, 24 bits per pixel), and the icon theme's set of the same picture, smoothed,
with a transparent background (icons/hicolor/NxN/apps/cvr30conv.png for N = 16, 32, 48, 64, 128
and 256, and icons/hicolor/scalable/apps/cvr30conv.svg), and the Windows programs' icon file with
all of them (../windows/cvr30conv.ico) and the logo as a bitmap for its window (../windows/logo.bmp). Plain Python, no image library: run it in this folder to
draw them anew."""
import math
import os
import struct
import zlib

# A 5 x 7 pixel font for the few letters the logo uses.
GLYPHS = {
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "V": ["#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "3": ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    ">": ["#    ", " #   ", "  #  ", "   # ", "  #  ", " #   ", "#    "],
    " ": ["     "] * 7,
}

WHITE = (255, 255, 255)
NAVY = (20, 48, 110)
ORANGE = (236, 120, 24)
GREY = (120, 128, 140)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path, width, height, header, rows, palette=None):
    raw = b"".join(b"\0" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, *header))
    if palette is not None:
        data += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    data += png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def draw_text(pixels, text, left, top, scale, colour):
    for i, letter in enumerate(text):
        for y, line in enumerate(GLYPHS[letter]):
            for x, mark in enumerate(line):
                if mark == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + y * scale + dy][left + (i * 6 + x) * scale + dx] = colour


def logo():
    width, height = 300, 80
    pixels = [[WHITE] * width for _ in range(height)]
    draw_text(pixels, "CVR30", 12, 8, 4, NAVY)
    draw_text(pixels, ">", 12 + 5 * 24, 8, 4, ORANGE)
    draw_text(pixels, "CVR50", 12 + 6 * 24, 8, 4, NAVY)
    for x in range(12, 288):  # a rule between the names and the word below
        for y in (42, 43):
            pixels[y][x] = ORANGE
    draw_text(pixels, "CONVERTER", 12 + 6, 52, 3, GREY)
    rows = [bytes(v for colour in row for v in colour) for row in pixels]
    write_png("logo.png", width, height, (8, 2, 0, 0, 0), rows)
    return pixels


def write_bmp(path, pixels):
    """A 24-bit Windows bitmap: the file header, a BITMAPINFOHEADER, the rows bottom first as
    blue, green, red, each padded to 4 bytes."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) // 4 * 4
    data = b"".join(bytes(v for r, g, b in row for v in (b, g, r)).ljust(stride, b"\0")
                    for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(header + info + data)


def icon_indices():
    """The 16-colour icon: its palette and its 32 x 32 rows of palette indices."""
    palette = [(0, 0, 0), NAVY, WHITE, ORANGE, GREY, (200, 208, 220)] + [(0, 0, 0)] * 10
    size = 32
    index = [[0] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            corner = min(x, size - 1 - x) + min(y, size - 1 - y)
            index[y][x] = 1 if corner >= 3 else 0  # a navy tile with cut corners
    for y in range(5, 27):  # a white sheet with a folded corner and text lines
        for x in range(8, 24):
            if x - 17 <= y - 5 or y >= 12:
                index[y][x] = 2
    for y in range(5, 12):
        for x in range(17, 24):
            if x - 17 == y - 5:
                index[y][x] = 5
    for y in (14, 17, 20, 23):
        for x in range(11, 21):
            index[y][x] = 4
    for i in range(6):  # an orange arrow pointing right across the sheet
        for y in range(16 - i // 2, 17 + i // 2 + 1):
            index[y][24 + i // 2] = 3
    for x in range(14, 25):
        index[16][x] = index[17][x] = 3
    return palette, index


def icon():
    palette, index = icon_indices()
    size = len(index)
    rows = [bytes(index[y][x] << 4 | index[y][x + 1] for x in range(0, size, 2)) for y in range(size)]
    write_png("cvr30conv.png", size, size, (4, 3, 0, 0, 0), rows, palette)


# The icon as shapes on a 32 x 32 grid, the grid of the 16-colour icon above: each shape is a
# colour and a convex polygon, drawn in this order. A pixel (x, y) of that icon covers the square
# from (x, y) to (x + 1, y + 1).
def icon_shapes(lines):
    pale = (200, 208, 220)
    shapes = [
        (NAVY, [(2.5, 0), (29.5, 0), (32, 2.5), (32, 29.5), (29.5, 32), (2.5, 32), (0, 29.5), (0, 2.5)]),
        (WHITE, [(8, 5), (17, 5), (24, 12), (24, 27), (8, 27)]),
        (pale, [(17, 5), (24, 12), (17, 12)]),
    ]
    for top, height in lines:
        shapes.append((GREY, [(11, top), (21, top), (21, top + height), (11, top + height)]))
    shapes.append((ORANGE, [(14, 16), (24.5, 16), (24.5, 18), (14, 18)]))  # the arrow's shaft
    shapes.append((ORANGE, [(24, 13), (28, 17), (24, 21)]))  # and its head
    return shapes


def text_lines(size):
    # Four one-unit lines thin out to blurred half pixels at 16 pixels; two whole pixels read better.
    return [(12, 2), (22, 2)] if size < 32 else [(14, 1), (17, 1), (20, 1), (23, 1)]


def snapped(shapes, size):
    """Below 32 pixels every corner moves to the nearest pixel border, so that straight edges
    stay sharp instead of blurring over two pixels."""
    if size >= 32:
        return shapes
    unit = 32 // size
    return [(colour, [(math.floor(x / unit + 0.5) * unit, math.floor(y / unit + 0.5) * unit)
                      for x, y in polygon]) for colour, polygon in shapes]


def inside(polygon, x, y):
    # Convex polygons, listed clockwise on a grid whose y axis points down.
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1) < 0:
            return False
    return True


def smooth_icon(size):
    """The icon at size x size pixels, RGBA: each pixel is the mean of samples x samples points."""
    shapes = snapped(icon_shapes(text_lines(size)), size)
    samples = 4 if size <= 64 else 2
    unit = 32.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * unit
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * unit
                    colour = None
                    for shape_colour, polygon in shapes:
                        if inside(polygon, x, y):
                            colour = shape_colour
                    if colour is not None:
                        total[0] += colour[0]
                        total[1] += colour[1]
                        total[2] += colour[2]
                        total[3] += 1
            n = total[3]
            if n == 0:
                row += bytes(4)
            else:
                row += bytes([round(total[0] / n), round(total[1] / n), round(total[2] / n),
                              round(255 * n / (samples * samples))])
        rows.append(bytes(row))
    return rows


def svg_icon():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    for colour, polygon in icon_shapes(text_lines(32)):
        points = " ".join(f"{x:g},{y:g}" for x, y in polygon)
        parts.append(f'  <polygon fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}" points="{points}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def icon_theme():
    for size in (16, 32, 48, 64, 128, 256):
        folder = f"icons/hicolor/{size}x{size}/apps"
        os.makedirs(folder, exist_ok=True)
        write_png(f"{folder}/cvr30conv.png", size, size, (8, 6, 0, 0, 0), smooth_icon(size))
    os.makedirs("icons/hicolor/scalable/apps", exist_ok=True)
    with open("icons/hicolor/scalable/apps/cvr30conv.svg", "w", encoding="ascii", newline="\n") as out:
        out.write(svg_icon())


def png_bytes(width, height, header, rows):
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, *header))
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def and_mask(size, opaque):
    """An icon's 1-bit mask, bottom row first, rows padded to 32 bits: 1 where the picture lets
    the background through."""
    stride = (size + 31) // 32 * 4
    mask = b""
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if not opaque(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return mask


def dib_32(rgba_rows, size):
    """A 32-bit icon image with its alpha channel: a BITMAPINFOHEADER of twice the height (the
    colours and the mask), the colours bottom row first as blue, green, red, alpha, the mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4, 0, 0, 0, 0)
    pixels = b""
    for row in reversed(rgba_rows):
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
    return header + pixels + and_mask(size, lambda x, y: rgba_rows[y][4 * x + 3] != 0)


def dib_4(palette, index):
    """The 16-colour icon for displays of 16 colours: 4 bits per pixel, every pixel opaque."""
    size = len(index)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, size * size // 2, 0, 0, 16, 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    pixels = b"".join(bytes(index[y][x] << 4 | index[y][x + 1] for x in range(0, size, 2))
                      for y in reversed(range(size)))
    return header + colours + pixels + and_mask(size, lambda x, y: True)


def windows_icon():
    """The programs' icon for Windows: the smoothed picture at every size the system asks for,
    16 to 64 pixels as bitmaps, 128 and 256 as PNG (as Windows stores large icons), and the
    16-colour picture."""
    images = []  # (size, colour count, bits per pixel, data)
    palette, index = icon_indices()
    images.append((32, 16, 4, dib_4(palette, index)))
    for size in (16, 24, 32, 48, 64, 128, 256):
        rows = smooth_icon(size)
        data = dib_32(rows, size) if size <= 64 else png_bytes(size, size, (8, 6, 0, 0, 0), rows)
        images.append((size, 0, 32, data))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, colours, bits, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data),
                               offset)
        offset += len(data)
    os.makedirs("../windows", exist_ok=True)
    with open("../windows/cvr30conv.ico", "wb") as out:
        out.write(directory + entries + b"".join(data for *_, data in images))


if __name__ == "__main__":
    write_bmp("../windows/logo.bmp", logo())
    icon()
    icon_theme()
    windows_icon()
