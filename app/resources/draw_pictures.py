#!/usr/bin/env python3
"""Draws the printer pictures (one per model), the maker's logo picture and the
program's icon.

Run from anywhere: python3 app/resources/draw_pictures.py. Writes the PNG files
beside this script; the program embeds them through pictures.qrc. Only the
standard library is used, so the pictures can be made again on any machine.
"""

import os
import struct
import zlib

WIDTH, HEIGHT = 240, 180

# 5 x 7 glyphs, one string per row, '#' for a set dot.
GLYPHS = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
}

WHITE = (255, 255, 255)
BACKGROUND = (236, 240, 244)
BODY = (62, 66, 74)
BODY_LIGHT = (92, 98, 108)
PAPER = (252, 252, 248)
PAPER_LINE = (170, 170, 170)
SLOT = (24, 26, 30)
LED = (40, 200, 90)
DARK_RED = (139, 0, 0)

# Accent colour of each model's front stripe; the slip printers are drawn wider
# with a check slot in front.
MODELS = {
    "K310": ((200, 120, 30), True),
    "K330": ((40, 120, 200), True),
    "K340": ((120, 160, 60), False),
    "K350": ((170, 60, 160), False),
    "K360": ((200, 60, 60), False),
    "K370": ((60, 160, 170), False),
    "L410": ((220, 170, 40), True),
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]

    def rectangle(self, left, top, right, bottom, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.pixels[y]
            for x in range(max(left, 0), min(right, self.width)):
                row[x] = colour

    def rounded(self, left, top, right, bottom, radius, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                dx = max(left + radius - x - 1, 0, x - (right - radius))
                dy = max(top + radius - y - 1, 0, y - (bottom - radius))
                if dx * dx + dy * dy <= radius * radius:
                    self.pixels[y][x] = colour

    def text(self, left, top, text, scale, colour):
        for index, character in enumerate(text):
            glyph = GLYPHS[character]
            origin = left + index * 6 * scale
            for row, dots in enumerate(glyph):
                for column, dot in enumerate(dots):
                    if dot == "#":
                        self.rectangle(origin + column * scale, top + row * scale,
                                       origin + (column + 1) * scale, top + (row + 1) * scale, colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in self.pixels)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def printer_picture(name, accent, slip):
    canvas = Canvas(WIDTH, HEIGHT, BACKGROUND)
    left, right = (30, 210) if slip else (55, 185)
    top, bottom = 62, 150
    # Receipt paper coming out of the top slot, with a few printed lines.
    canvas.rectangle(right - 95, 18, right - 35, top + 4, PAPER)
    for line in range(26, top - 4, 8):
        canvas.rectangle(right - 88, line, right - 48 - (line % 3) * 6, line + 2, PAPER_LINE)
    canvas.rounded(left, top, right, bottom, 12, BODY)
    canvas.rectangle(right - 100, top + 4, right - 30, top + 9, SLOT)
    canvas.rectangle(left + 10, top + 18, right - 10, top + 24, accent)
    if slip:
        # The slip table and check slot along the front.
        canvas.rounded(left - 12, bottom - 26, right + 12, bottom + 8, 6, BODY_LIGHT)
        canvas.rectangle(left, bottom - 14, right, bottom - 10, SLOT)
    canvas.rectangle(left + 14, top + 34, left + 22, top + 42, LED)
    canvas.text((WIDTH - text_width(name, 3)) // 2, top + 32, name, 3, WHITE)
    return canvas


def logo_picture():
    canvas = Canvas(120, 48, WHITE)
    canvas.text((120 - text_width("ZEL", 5)) // 2, 6, "ZEL", 5, DARK_RED)
    canvas.rectangle(10, 42, 110, 45, DARK_RED)
    return canvas


def program_icon():
    # A receipt printer seen from the front, a printed receipt coming out of it.
    canvas = Canvas(48, 48, WHITE)
    canvas.rectangle(13, 2, 35, 22, PAPER_LINE)
    canvas.rectangle(14, 3, 34, 22, PAPER)
    for line in range(6, 20, 4):
        canvas.rectangle(17, line, 31 - (line % 3) * 2, line + 2, PAPER_LINE)
    canvas.rounded(4, 18, 44, 44, 6, BODY)
    canvas.rectangle(12, 21, 36, 24, SLOT)
    canvas.rectangle(8, 29, 40, 32, DARK_RED)
    canvas.rectangle(9, 36, 13, 40, LED)
    canvas.text(29, 35, "Z", 1, WHITE)
    return canvas


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, (accent, slip) in MODELS.items():
        with open(os.path.join(folder, "printers", name + ".png"), "wb") as file:
            file.write(printer_picture(name, accent, slip).png())
    with open(os.path.join(folder, "printers", "Zel.png"), "wb") as file:
        file.write(logo_picture().png())
    with open(os.path.join(folder, "ZelPrintDemo.png"), "wb") as file:
        file.write(program_icon().png())


if __name__ == "__main__":
    main()
