"""Checks the library's turns, stretches, crops and copies against Pillow,
a short Python reading of the scaling rule, and ImageMagick's identify,
calling the shared library through ctypes as a foreign host does.

Usage: crosscheck_geometry.py <libKvBmp.so>
"""
import ctypes
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

IDENTIFY = "/usr/bin/identify"


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def palette_bitmap(width, height, bits, rows, palette):
    """A bottom-up palette bitmap; rows[y][x] is the index of stored row y."""
    entries = 1 << bits
    offset = 54 + 4 * entries
    row_bytes = stride(width, bits)
    pixels = bytearray()
    for y in range(height):
        line = bytearray(row_bytes)
        for x in range(width):
            value = rows[y][x]
            if bits == 8:
                line[x] = value
            elif bits == 4:
                line[x // 2] |= value << 4 if x % 2 == 0 else value
            else:
                line[x // 8] |= value << (7 - x % 8)
        pixels += line
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    return header + info + table + bytes(pixels)


def distinct_palette(entries, rng):
    colours = set()
    while len(colours) < entries:
        colours.add((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    return sorted(colours)


def rgb_of(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def reference_image(width, height, rows, palette):
    """The RGB picture of stored rows (row 0 at the bottom)."""
    image = Image.new("RGB", (width, height))
    image.putdata([palette[rows[height - 1 - top][x]] for top in range(height) for x in range(width)])
    return image


def stretched_rows(width, height, rows, new_width):
    """Integer parts of j / ratio and i / ratio over stored rows, ratio in doubles."""
    new_width = new_width or width
    new_height = int(new_width / width * height)
    ratio = new_width / width
    return new_width, new_height, [[rows[int(i / ratio)][int(j / ratio)] for j in range(new_width)]
                                   for i in range(new_height)]


class Checker:
    def __init__(self, library_path, folder):
        self.library = ctypes.CDLL(library_path)
        for name, arguments in (
            ("RotateBitmap", [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32]),
            ("StretchBitmap", [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p]),
            ("MakeMMBitmap", [ctypes.c_char_p, ctypes.c_char_p] + [ctypes.c_uint32] * 4),
            ("SaveBMP", [ctypes.c_char_p, ctypes.c_char_p]),
        ):
            function = getattr(self.library, name)
            function.argtypes = arguments
            function.restype = ctypes.c_int32
        self.folder = Path(folder)
        self.failures = []
        self.written = []
        self.count = 0

    def path(self, stem):
        self.count += 1
        return self.folder / ("%s_%d.bmp" % (stem, self.count))

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)

    def call(self, name, *arguments):
        encoded = [str(a).encode() if isinstance(a, Path) else a for a in arguments]
        return getattr(self.library, name)(*encoded)

    def rotations(self, rng):
        for bits in (1, 4, 8):
            for width, height in ((13, 7), (9, 17)):
                palette = distinct_palette(1 << bits, rng)
                rows = [[rng.randrange(1 << bits) for _ in range(width)] for _ in range(height)]
                source = self.path("turn_in")
                source.write_bytes(palette_bitmap(width, height, bits, rows, palette))
                original = reference_image(width, height, rows, palette)
                what = "%d bits %dx%d" % (bits, width, height)
                for direction, turn in ((1, Image.Transpose.ROTATE_90), (2, Image.Transpose.ROTATE_270)):
                    target = self.path("turn_out")
                    result = self.call("RotateBitmap", source, target, direction)
                    self.expect(result == 0, "%s: RotateBitmap %d gives %d" % (what, direction, result))
                    if result != 0:
                        continue
                    self.written.append(target)
                    expected = original.transpose(turn)
                    self.expect(rgb_of(target) == (expected.size, expected.tobytes()),
                                "%s: direction %d differs from Pillow's turn" % (what, direction))
                for direction in (1, 2):
                    current = source
                    for _ in range(4):
                        target = self.path("four_turns")
                        self.call("RotateBitmap", current, target, direction)
                        current = target
                    self.expect(current.read_bytes() == source.read_bytes(),
                                "%s: four turns in direction %d change the file" % (what, direction))

    def stretches(self, rng):
        for bits in (1, 4, 8):
            for width, height in ((13, 7), (9, 17), (100, 50)):
                palette = distinct_palette(1 << bits, rng)
                rows = [[rng.randrange(1 << bits) for _ in range(width)] for _ in range(height)]
                source = self.path("stretch_in")
                source.write_bytes(palette_bitmap(width, height, bits, rows, palette))
                for new_width in (0, 1, width // 2, width - 1, width + 1, 2 * width + 3, 3 * width):
                    target = self.path("stretch_out")
                    what = "%d bits %dx%d to %d" % (bits, width, height, new_width)
                    result = self.call("StretchBitmap", new_width, target, source)
                    self.expect(result == 0, "%s: StretchBitmap gives %d" % (what, result))
                    out_width, out_height, out_rows = stretched_rows(width, height, rows, new_width)
                    if result != 0 or out_height == 0:
                        continue
                    self.written.append(target)
                    expected = reference_image(out_width, out_height, out_rows, palette)
                    self.expect(rgb_of(target) == (expected.size, expected.tobytes()),
                                "%s: pixels differ from the scaling rule" % what)

    def crops(self, rng):
        for width, height, margins in ((20, 11, (0, 0, 0, 0)), (31, 9, (2, 3, 4, 5)), (7, 40, (0, 17, 1, 0))):
            image = Image.new("RGB", (width, height), (255, 255, 255))
            marks = [(rng.randrange(2, width - 2), rng.randrange(2, height - 2)) for _ in range(5)]
            for x, y in marks:
                image.putpixel((x, y), (rng.randrange(255), 255, 255))
            source = self.path("crop_in")
            image.save(source, "BMP")
            target = self.path("crop_out")
            top, bottom, left, right = margins
            result = self.call("MakeMMBitmap", source, target, top, bottom, left, right)
            what = "crop %dx%d margins %s" % (width, height, margins)
            self.expect(result == 0, "%s: MakeMMBitmap gives %d" % (what, result))
            if result != 0:
                continue
            self.written.append(target)
            xs = [x for x, _ in marks]
            ys = [y for _, y in marks]
            box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
            out_width = left + box[2] - box[0] + right
            content_height = top + box[3] - box[1] + bottom
            out_height = (content_height + 15) // 16 * 16
            # Pillow counts rows from the top, where the top margin is.
            expected = Image.new("RGB", (out_width, out_height), (255, 255, 255))
            for x, y in marks:
                expected.putpixel((left + x - box[0], top + y - box[1]), (0, 0, 0))
            self.expect(rgb_of(target) == (expected.size, expected.tobytes()),
                        "%s: differs from the cropped picture" % what)

    def copies(self, rng):
        for size in (0, 9999, 10000, 10001, 25000):
            content = bytes(rng.randrange(256) for _ in range(size))
            source = self.path("copy_in")
            source.write_bytes(content)
            target = self.path("copy_out")
            result = self.call("SaveBMP", source, target)
            self.expect(result == 0 and target.read_bytes() == content, "SaveBMP of %d bytes" % size)

    def identify(self):
        for path in self.written:
            run = subprocess.run([IDENTIFY, "-regard-warnings", str(path)], capture_output=True, text=True)
            self.expect(run.returncode == 0, "identify refuses %s: %s" % (path.name, run.stderr.strip()))


def main():
    rng = random.Random(105)
    with tempfile.TemporaryDirectory() as folder:
        checker = Checker(sys.argv[1], folder)
        checker.rotations(rng)
        checker.stretches(rng)
        checker.crops(rng)
        checker.copies(rng)
        checker.identify()
    for failure in checker.failures:
        print(failure)
    print("%d bitmaps written and read back, %d failures" % (len(checker.written), len(checker.failures)))
    return 1 if checker.failures or len(checker.written) < 50 else 0


if __name__ == "__main__":
    sys.exit(main())
