#!/usr/bin/env python3
"""Makes the program's own logo files, written into Logo/ beside this script.

Run from anywhere: python3 app/resources/make_logos.py. Only the standard
library is used.

- *.lgo: logo download files, one logo definition record each (1D 84, planes,
  bytes per row x, height in blocks of 8 rows y, then the rows from the top;
  two-colour rows hold plane A, the dots of both colours, then plane B, the
  black dots). Byte pairs inside the image that a printer could take for a
  real-time request are masked as the bitmap library masks them.
- Zel Logo Mono65.bmp, MorvanMono1.bmp: 1-bit logo bitmaps, 65 rows high.
- BKQLogo.lgo, QLQLTLogo.lgo: the UK edition's monochrome logos.
- QuarneMonoSmall.b2a: the UK edition's licence-holder picture, a 1-bit
  bottom-up bitmap printed in bit-image bands (at most 648 pixels wide).
- Blank.bmp: the white picture the scan window shows before a scan.
- chromlet.cpb: the colorization file, a batch command file: the colorization
  settings and the reset that applies them, then a pause for the printer to
  restart.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_pictures import GLYPHS as PICTURE_GLYPHS  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Logo")

# The printer pictures' 5 x 7 glyphs and the further letters the logos need.
GLYPHS = dict(PICTURE_GLYPHS)
GLYPHS.update({
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "%": ["##..#", "##.#.", "...#.", "..#..", ".#...", ".#.##", "#..##"],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
})

WHITE, BLACK, SECOND = 0, 1, 2


class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.dots = [[WHITE] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.dots[y][x] = colour

    def frame(self, colour, inset=0, thickness=2):
        for t in range(thickness):
            left, top = inset + t, inset + t
            right, bottom = self.width - 1 - inset - t, self.height - 1 - inset - t
            for x in range(left, right + 1):
                self.set(x, top, colour)
                self.set(x, bottom, colour)
            for y in range(top, bottom + 1):
                self.set(left, y, colour)
                self.set(right, y, colour)

    def band(self, top, rows, colour):
        for y in range(top, top + rows):
            for x in range(self.width):
                self.set(x, y, colour)

    def diagonal_stripes(self, colour, spacing=12):
        for y in range(self.height):
            for x in range(self.width):
                if (x + y) % spacing == 0:
                    self.set(x, y, colour)

    def text(self, words, top, colour, scale=2):
        width = len(words) * 6 * scale
        left = (self.width - width) // 2
        for i, letter in enumerate(words):
            glyph = GLYPHS[letter]
            for row, line in enumerate(glyph):
                for column, mark in enumerate(line):
                    if mark == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.set(left + (i * 6 + column) * scale + dx, top + row * scale + dy, colour)


def mask_realtime(data):
    """Changes 10 04 / 10 05 into 30 xx and 1D 03-05 into 3D xx."""
    data = bytearray(data)
    for q in range(len(data) - 1):
        pair = (data[q], data[q + 1])
        if pair in ((0x10, 0x04), (0x10, 0x05)):
            data[q] = 0x30
        elif pair in ((0x1D, 0x03), (0x1D, 0x04), (0x1D, 0x05)):
            data[q] = 0x3D
    return bytes(data)


def row_bytes(row, wanted):
    out = bytearray((len(row) + 7) // 8)
    for x, colour in enumerate(row):
        if colour in wanted:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def logo_record(picture, two_colour):
    x = (picture.width + 7) // 8
    y = (picture.height + 7) // 8
    planes = 2 if two_colour else 1
    image = bytearray()
    for row in picture.dots:
        if two_colour:
            image += row_bytes(row, (BLACK, SECOND)) + row_bytes(row, (BLACK,))
        else:
            image += row_bytes(row, (BLACK,))
    image += bytes(x * planes * (8 * y - picture.height))
    return bytes([0x1D, 0x84, planes, x, y]) + mask_realtime(image)


def mono_bmp(picture):
    stride = ((picture.width + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(picture.dots):
        line = bytearray(stride)
        # Palette entry 0 is black, 1 white.
        for x, colour in enumerate(row):
            if colour == WHITE:
                line[x // 8] |= 0x80 >> (x % 8)
        pixels += line
    header_size = 14 + 40 + 8
    info = struct.pack("<IiiHHIIiiII", 40, picture.width, picture.height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    file_header = b"BM" + struct.pack("<IHHI", header_size + len(pixels), 0, 0, header_size)
    return file_header + info + palette + bytes(pixels)


def colour_logo(words, width=192, height=48, stripes=False, watermark=False):
    picture = Picture(width, height)
    if watermark:
        picture.diagonal_stripes(SECOND, spacing=16)
        picture.text(words, (height - 14) // 2, SECOND)
        return picture
    picture.frame(SECOND)
    if stripes:
        picture.band(6, 3, SECOND)
        picture.band(height - 9, 3, SECOND)
    picture.text(words, (height - 14) // 2, BLACK)
    return picture


def batch_file():
    marker = b"Quelto<PaUsE-pAuSe-PaUsE>otleuQ"
    settings = bytes.fromhex(
        "1F 03 16 01 01 30"
        " 1F 03 16 03 01 07 01"
        " 1F 03 16 02 F0 60"
        " 1F 03 16 04 01 A0"
        " 1F 03 17 01 81 40"
        " 1F 03 17 02 20 50"
    )
    return settings + bytes.fromhex("1D FF") + marker


def main():
    os.makedirs(HERE, exist_ok=True)
    two_colour = {
        "haldovane_14.lgo": colour_logo("HALDOVANE"),
        "haldovanewm_13.lgo": colour_logo("HALDOVANE", watermark=True),
        "j4_grocery_1_Mod.lgo": colour_logo("J4 GROCERY", stripes=True),
        "VO396Light.lgo": colour_logo("VESK ORRAN"),
        "VeskOrranCoup.lgo": colour_logo("SAVE 10%", stripes=True),
        "VeskOrranWatermark1.lgo": colour_logo("VESK ORRAN", watermark=True),
        "Zel Logo Color.lgo": colour_logo("ZEL", width=128, height=40, stripes=True),
        "margin3.lgo": colour_logo("-", width=64, height=16, stripes=True),
        "bankingCoupfix.lgo": colour_logo("ZEL BANK", stripes=True),
    }
    for name, picture in two_colour.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(logo_record(picture, True))

    signature = Picture(192, 24)
    signature.band(20, 1, BLACK)
    signature.text("X", 4, BLACK)
    with open(os.path.join(HERE, "signature_0.lgo"), "wb") as out:
        out.write(logo_record(signature, False))

    for name, words in (("Zel Logo Mono65.bmp", "ZEL"), ("MorvanMono1.bmp", "MORVAN")):
        picture = Picture(200, 65)
        picture.frame(BLACK)
        picture.text(words, 20, BLACK, scale=3)
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(mono_bmp(picture))

    for name, words in (("BKQLogo.lgo", "BKQ"), ("QLQLTLogo.lgo", "QLQLT")):
        picture = Picture(192, 48)
        picture.frame(BLACK)
        picture.text(words, 10, BLACK, scale=4)
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(logo_record(picture, False))

    holder = Picture(240, 60)
    holder.frame(BLACK)
    holder.text("QUARNE", 16, BLACK, scale=4)
    with open(os.path.join(HERE, "QuarneMonoSmall.b2a"), "wb") as out:
        out.write(mono_bmp(holder))

    with open(os.path.join(HERE, "Blank.bmp"), "wb") as out:
        out.write(mono_bmp(Picture(340, 154)))

    with open(os.path.join(HERE, "chromlet.cpb"), "wb") as out:
        out.write(batch_file())


if __name__ == "__main__":
    main()
