"""Edits random 8-bit pictures written by Pillow through the shared library,
loaded as a foreign host loads it, then reads them back with Pillow and
compares the RGB picture with a short reference written here. ImageMagick's
identify must accept every edited file.

Usage: crosscheck_palette_edits.py <libKvBmp.so>
"""
import ctypes
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DONE = 0
OUT_OF_RANGE = 17


def word(rgb):
    """The library's colour word: blue, green, red from the top byte down."""
    red, green, blue = rgb
    return blue << 24 | green << 16 | red << 8


def load(library_path):
    library = ctypes.CDLL(library_path)
    c_path, c_u32, c_i32 = ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32
    signatures = {
        "CleanBMP": [c_path],
        "ColorSwap": [c_path, c_u32, c_u32],
        "DitheredColorSwap": [c_path, c_u32, c_u32, c_i32],
        "Flash": [c_path, c_u32],
        "MergeBandW": [c_path],
        "MergeColors": [c_path, c_u32, c_u32],
        "MergePixels": [c_path, c_u32],
    }
    for name, arguments in signatures.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = c_i32
    return library


def random_palette(rng):
    """256 colours with repeats, whites, blacks and near neighbours."""
    colours = []
    while len(colours) < 256:
        pick = rng.random()
        if pick < 0.1:
            colours.append(WHITE)
        elif pick < 0.2:
            colours.append(BLACK)
        elif pick < 0.5 and colours:
            base = rng.choice(colours)
            colours.append(tuple(max(0, min(255, c + rng.randint(-6, 6))) for c in base))
        else:
            colours.append(tuple(rng.randrange(256) for _ in range(3)))
    return colours


def write_picture(path, rng):
    width, height = rng.randint(1, 37), rng.randint(1, 23)
    palette = random_palette(rng)
    image = Image.new("P", (width, height))
    image.putpalette([c for colour in palette for c in colour])
    used = rng.randint(1, 40)
    indices = [rng.randrange(256) for _ in range(used)]
    image.putdata([rng.choice(indices) for _ in range(width * height)])
    image.save(path, "BMP")
    return palette, indices


def rgb_pixels(path):
    with Image.open(path) as image:
        return list(image.convert("RGB").getdata())


def index_pixels(path):
    with Image.open(path) as image:
        return list(image.getdata())


def flashed(rgb):
    return tuple(255 if c < 128 else 0 for c in rgb)


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


class Checker:
    def __init__(self, library, folder):
        self.library = library
        self.folder = Path(folder)
        self.failures = []
        self.edits = 0
        self.environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}

    def fail(self, text):
        self.failures.append(text)

    def identify(self, path, label):
        result = subprocess.run(["/usr/bin/identify", "-regard-warnings", str(path)],
                                capture_output=True, text=True, env=self.environment)
        if result.returncode != 0:
            self.fail("%s: identify refuses the file: %s" % (label, result.stderr.strip()))

    def edit(self, label, path, call, expected_code):
        code = call(str(path).encode())
        self.edits += 1
        if code != expected_code:
            self.fail("%s: result %d, not %d" % (label, code, expected_code))
        self.identify(path, label)
        return rgb_pixels(path)

    def picture(self, number, rng):
        path = self.folder / ("picture%d.bmp" % number)
        palette, used = write_picture(path, rng)
        before = rgb_pixels(path)
        present = [palette[i] for i in used]
        absent = (1, 2, 3)
        while absent in palette:
            absent = tuple(rng.randrange(256) for _ in range(3))
        return path, palette, before, present, absent

    def check_colour_swap(self, number, rng):
        path, _, before, present, _ = self.picture(number, rng)
        old, new = rng.choice(present), tuple(rng.randrange(256) for _ in range(3))
        after = self.edit("ColorSwap %d" % number, path,
                          lambda p: self.library.ColorSwap(p, word(old) | 0x5A, word(new)), DONE)
        if after != [new if rgb == old else rgb for rgb in before]:
            self.fail("ColorSwap %d: pixels differ from the reference" % number)
        # Every entry that took the new colour is marked: swapping it again changes nothing.
        again = self.edit("ColorSwap again %d" % number, path,
                          lambda p: self.library.ColorSwap(p, word(new), word(old)), DONE)
        if new != old and again != after:
            self.fail("ColorSwap %d: a marked entry was swapped again" % number)

    def check_flash(self, number, rng):
        path, _, before, present, absent = self.picture(number, rng)
        colour = rng.choice(present)
        after = self.edit("Flash %d" % number, path, lambda p: self.library.Flash(p, word(colour)), DONE)
        if after != [flashed(rgb) if rgb == colour else rgb for rgb in before]:
            self.fail("Flash %d: pixels differ from the reference" % number)
        content = path.read_bytes()
        self.edit("Flash absent %d" % number, path, lambda p: self.library.Flash(p, word(absent)), OUT_OF_RANGE)
        if path.read_bytes() != content:
            self.fail("Flash %d: a colour in no entry changed the file" % number)

    def check_merge_white_and_black(self, number, rng):
        path, palette, before, _, _ = self.picture(number, rng)
        after = self.edit("MergeBandW %d" % number, path, self.library.MergeBandW, DONE)
        if after != before:
            self.fail("MergeBandW %d: the picture changed" % number)
        last = {colour: max(i for i, c in enumerate(palette) if c == colour)
                for colour in (WHITE, BLACK) if colour in palette}
        for index in index_pixels(path):
            if palette[index] in last and index != last[palette[index]]:
                self.fail("MergeBandW %d: a pixel on entry %d" % (number, index))
                break

    def check_merge_colours(self, number, rng):
        path, _, before, present, absent = self.picture(number, rng)
        colour = rng.choice(present)
        # Limits equal to the distance of a colour in use test the strict comparison.
        exact = distance(rng.choice(present), colour)
        limit = rng.choice([0, 1, 2, exact, exact, exact + 1, rng.randint(0, 40000), 0xFFFFFFFF])
        after = self.edit("MergeColors %d" % number, path,
                          lambda p: self.library.MergeColors(p, word(colour), limit), DONE)
        expected = [colour if rgb not in (WHITE, BLACK) and distance(rgb, colour) < limit else rgb
                    for rgb in before]
        if after != expected:
            self.fail("MergeColors %d (limit %d): pixels differ from the reference" % (number, limit))
        self.edit("MergeColors absent %d" % number, path,
                  lambda p: self.library.MergeColors(p, word(absent), limit), OUT_OF_RANGE)

    def check_other_edits(self, number, rng):
        """No reference here; the files must stay readable."""
        path, _, before, present, _ = self.picture(number, rng)
        colour = rng.choice(present)
        pattern = rng.choice([2, 3, 4, 7, 8, 9, 10, 11])
        code = self.library.DitheredColorSwap(str(path).encode(), word(colour), pattern, rng.choice([1, 2]))
        self.edits += 1
        if code not in (DONE, OUT_OF_RANGE):
            self.fail("DitheredColorSwap %d: result %d" % (number, code))
        self.identify(path, "DitheredColorSwap %d" % number)
        # The colour's entry is still there, whatever the dither did to its pixels.
        kept = self.edit("MergePixels %d" % number, path, lambda p: self.library.MergePixels(p, word(colour)), DONE)
        if self.edit("CleanBMP %d" % number, path, self.library.CleanBMP, DONE) != kept:
            self.fail("CleanBMP %d: the picture changed" % number)


def main():
    library = load(sys.argv[1])
    rng = random.Random(20261217)
    with tempfile.TemporaryDirectory() as folder:
        checker = Checker(library, folder)
        checks = [checker.check_colour_swap, checker.check_flash, checker.check_merge_white_and_black,
                  checker.check_merge_colours, checker.check_other_edits]
        number = 0
        for _ in range(8):
            for check in checks:
                check(number, rng)
                number += 1
    for failure in checker.failures:
        print(failure)
    print("%d edits checked, %d failures" % (checker.edits, len(checker.failures)))
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
