#!/usr/bin/env python3
"""Draws the sample check that the virtual printer sends for a scan in the
demo, and writes it as the printer sends a scan: sample-check.tif beside this
script.

Run from anywhere: python3 sim/draw_sample_check.py (needs Pillow, Debian
python3-pil). The people, the bank and the numbers on the check are made up.

The file is a big-endian ("MM") TIFF of two images, the face and then the
back of the check, each 1104 x 576 pixels of uncompressed 8-bit grey (0 is
black) in one strip. The face's directory carries the check's MICR line in
the private tag 65002, as ASCII text ending in a NUL, in the characters of the
printer's MICR read: ")" for the transit symbol, "(" for on-us.
"""

import math
import os
import random
import struct
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "app", "resources"))
from make_logos import GLYPHS as LOGO_GLYPHS  # noqa: E402

WIDTH, HEIGHT = 1104, 576
# Drawn this many times larger, then scaled down: edges come out in greys, as
# from a scanner.
FINE = 2
MICR_LINE = ")021000021) 1234567890( 0101"

# The logos' 5 x 7 glyphs, and the characters a check needs besides.
GLYPHS = dict(LOGO_GLYPHS)
GLYPHS.update({
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    ":": [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    "$": ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    "&": [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
})

# The MICR line's own characters: blocky digits with heavy strokes and the
# transit and on-us symbols, 7 x 9.
MICR_GLYPHS = {
    "0": ["#######", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "#######"],
    "1": ["..###..", "...##..", "...##..", "...##..", "...##..", "...##..", "..####.", "..####.", "..####."],
    "2": ["######.", ".....##", ".....##", ".....##", "#######", "##.....", "##.....", "##.....", "#######"],
    "3": ["######.", ".....##", ".....##", "..#####", "..#####", ".....##", ".....##", ".....##", "#######"],
    "4": ["##.....", "##.....", "##..##.", "##..##.", "#######", "....##.", "....##.", "....###", "....###"],
    "5": ["#######", "##.....", "##.....", "######.", ".....##", ".....##", ".....##", ".....##", "######."],
    "6": ["###....", "##.....", "##.....", "#######", "##...##", "##...##", "##...##", "##...##", "#######"],
    "7": ["#######", ".....##", "....##.", "...##..", "...##..", "..###..", "..###..", "..###..", "..###.."],
    "8": [".#####.", ".##.##.", ".##.##.", "#######", "##...##", "##...##", "##...##", "##...##", "#######"],
    "9": ["#######", "##...##", "##...##", "##...##", "#######", ".....##", ".....##", ".....##", ".....##"],
    ")": ["##...##", "##...##", "##.....", "##.....", "##.....", "##.....", "##.....", "##...##", "##...##"],
    "(": ["##.##..", "##.##..", "##.##..", "##.##..", ".......", "#####..", "#####..", "#####..", "......."],
    " ": ["......."] * 9,
}

PAPER = 236
PATTERN = 222
INK = 28
PRINTED = 70
FAINT = 150


class Side:
    """One side of the check, drawn FINE times larger than it is scanned."""

    def __init__(self, paper=PAPER):
        self.image = Image.new("L", (WIDTH * FINE, HEIGHT * FINE), paper)
        self.draw = ImageDraw.Draw(self.image)

    def box(self, left, top, right, bottom, grey, width=1):
        self.draw.rectangle([left * FINE, top * FINE, right * FINE - 1, bottom * FINE - 1],
                            outline=grey, width=width * FINE)

    def fill(self, left, top, right, bottom, grey):
        self.draw.rectangle([left * FINE, top * FINE, right * FINE - 1, bottom * FINE - 1], fill=grey)

    def line(self, left, top, right, grey, width=1):
        self.fill(left, top, right, top + width, grey)

    def glyphs(self, table, left, top, text, scale, grey, advance):
        """Draws text in a dot table, each dot scale pixels; returns its right end."""
        for index, character in enumerate(text):
            origin = left + index * advance * scale
            for row, dots in enumerate(table[character]):
                for column, dot in enumerate(dots):
                    if dot == "#":
                        x, y = origin + column * scale, top + row * scale
                        self.fill(x, y, x + scale, y + scale, grey)
        return left + len(text) * advance * scale

    def text(self, left, top, text, scale, grey=PRINTED):
        return self.glyphs(GLYPHS, left, top, text, scale, grey, 6)

    def right_text(self, right, top, text, scale, grey=PRINTED):
        self.text(right - len(text) * 6 * scale + scale, top, text, scale, grey)

    def handwriting(self, left, top, width, height, seed, grey=INK):
        """A pen stroke of loops, the stand-in for a hand-written line."""
        rng = random.Random(seed)
        points = []
        steps = width // 2
        phase = rng.uniform(0, math.pi)
        for step in range(steps + 1):
            t = step / steps
            x = left + t * width + 6 * math.sin(t * 37 + phase)
            y = top + height / 2 + height / 2 * math.sin(t * 23 + phase) * (0.6 + 0.4 * math.sin(t * 5))
            points.append((x * FINE, y * FINE))
        self.draw.line(points, fill=grey, width=2 * FINE, joint="curve")

    def safety_pattern(self, left, top, right, bottom, grey=PATTERN, spacing=7):
        for start in range(left - (bottom - top), right, spacing):
            self.draw.line([(max(start, left) * FINE, (top + max(0, left - start)) * FINE),
                            (min(start + (bottom - top), right) * FINE,
                             (top + min(bottom - top, right - start)) * FINE)],
                           fill=grey, width=FINE)

    def scanned(self, seed):
        """The side at its scanned size, with a little sensor noise."""
        small = self.image.resize((WIDTH, HEIGHT), Image.LANCZOS)
        rng = random.Random(seed)
        pixels = bytearray(small.tobytes())
        for index in range(len(pixels)):
            pixels[index] = max(0, min(255, pixels[index] + rng.randint(-3, 3)))
        return bytes(pixels)


def face():
    side = Side()
    side.safety_pattern(16, 16, WIDTH - 16, HEIGHT - 90)
    side.box(10, 10, WIDTH - 10, HEIGHT - 10, FAINT, 2)

    side.text(36, 34, "JORDAN A. SAMPLE", 3)
    side.text(36, 66, "12 HARBOUR LANE", 2)
    side.text(36, 86, "EASTWICK, ST 01234", 2)
    side.right_text(WIDTH - 40, 34, "0101", 4)

    side.text(640, 126, "DATE", 2)
    side.line(700, 150, 900, PRINTED)
    side.text(712, 124, "MARCH 7, 2026", 2, INK)

    side.text(36, 192, "PAY TO THE", 2)
    side.text(36, 212, "ORDER OF", 2)
    side.line(150, 232, 800, PRINTED)
    side.text(170, 202, "QUARNE HARDWARE LTD", 3, INK)
    side.text(826, 206, "$", 3)
    side.box(856, 190, WIDTH - 40, 238, PRINTED, 2)
    side.text(884, 203, "125.00", 3, INK)

    side.line(36, 298, 920, PRINTED)
    side.text(50, 270, "ONE HUNDRED TWENTY-FIVE AND 00/100", 2, INK)
    side.text(940, 282, "DOLLARS", 2)

    side.text(36, 330, "ZEL SAVINGS BANK", 3)
    side.text(36, 360, "ANYTOWN BRANCH", 2)

    side.text(36, 432, "MEMO", 2)
    side.line(96, 452, 480, PRINTED)
    side.text(110, 430, "INVOICE 4471", 2, INK)

    side.line(640, 452, WIDTH - 40, PRINTED)
    side.handwriting(660, 392, 300, 52, seed=7)
    side.right_text(WIDTH - 40, 460, "AUTHORIZED SIGNATURE", 1)

    side.glyphs(MICR_GLYPHS, 180, 506, MICR_LINE, 3, 12, 9)
    return side.scanned(seed=1)


def back():
    side = Side(paper=PAPER + 4)
    side.box(10, 10, WIDTH - 10, HEIGHT - 10, FAINT, 1)

    side.text(40, 36, "ENDORSE HERE", 2)
    side.text(40, 84, "X", 3)
    for top in (108, 150, 192):
        side.line(40, top, 420, PRINTED)
    side.handwriting(70, 62, 300, 40, seed=11)
    side.text(60, 128, "FOR DEPOSIT ONLY", 2, INK)
    side.text(60, 170, "ACCOUNT 7654321", 2, INK)

    side.line(30, 232, 460, FAINT, 2)
    side.text(40, 244, "DO NOT WRITE, STAMP OR SIGN BELOW THIS LINE", 1)
    side.text(40, 258, "RESERVED FOR FINANCIAL INSTITUTION USE", 1)

    # The bank's stamp, as the bank of first deposit prints it.
    side.box(600, 60, 1010, 230, 90, 3)
    side.text(630, 80, "ZEL SAVINGS BANK", 3, 90)
    side.text(630, 120, "ANYTOWN BRANCH", 2, 90)
    side.text(630, 150, "MAR 07 2026", 3, 90)
    side.text(630, 190, "PAID", 4, 90)

    side.text(40, 520, "THIS CHECK HAS SECURITY FEATURES. SEE THE FACE FOR DETAILS.", 1, FAINT)
    return side.scanned(seed=2)


def tiff(pages):
    """A big-endian TIFF of 8-bit grey pages; pages are (pixels, micr text or None)."""
    SHORT, LONG, RATIONAL, ASCII = 3, 4, 5, 2
    out = bytearray(b"MM" + struct.pack(">HI", 42, 0))
    link = 4
    for pixels, micr in pages:
        strip = len(out)
        out += pixels
        resolution = len(out)
        out += struct.pack(">IIII", 200, 1, 200, 1)
        entries = [
            (254, LONG, 1, 0),
            (256, SHORT, 1, WIDTH),
            (257, SHORT, 1, HEIGHT),
            (258, SHORT, 1, 8),
            (259, SHORT, 1, 1),
            (262, SHORT, 1, 1),
            (273, LONG, 1, strip),
            (277, SHORT, 1, 1),
            (278, SHORT, 1, HEIGHT),
            (279, LONG, 1, WIDTH * HEIGHT),
            (282, RATIONAL, 1, resolution),
            (283, RATIONAL, 1, resolution + 8),
            (296, SHORT, 1, 2),
        ]
        if micr is not None:
            text = micr.encode("ascii") + b"\0"
            entries.append((65002, ASCII, len(text), len(out)))
            out += text
        if len(out) % 2:
            out += b"\0"
        directory = len(out)
        struct.pack_into(">I", out, link, directory)
        out += struct.pack(">H", len(entries))
        for tag, kind, count, value in entries:
            packed = struct.pack(">HH", value, 0) if kind == SHORT else struct.pack(">I", value)
            out += struct.pack(">HHI", tag, kind, count) + packed
        link = len(out)
        out += struct.pack(">I", 0)
    return bytes(out)


def main():
    with open(os.path.join(HERE, "sample-check.tif"), "wb") as out:
        out.write(tiff([(face(), MICR_LINE), (back(), None)]))


if __name__ == "__main__":
    main()
