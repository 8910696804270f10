#!/usr/bin/env python3
"""Draws the window's pictures: the icon (cvr30conv.png, 32 x 32, 16 colours) and the logo
(logo.png, 300 x 80, 24 bits per pixel). Plain Python, no image library: run it in this folder
to draw them anew."""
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


def icon():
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
    rows = [bytes(index[y][x] << 4 | index[y][x + 1] for x in range(0, size, 2)) for y in range(size)]
    write_png("cvr30conv.png", size, size, (4, 3, 0, 0, 0), rows, palette)


if __name__ == "__main__":
    logo()
    icon()
