"""Reads the test builder's bitmaps with Pillow and checks every pixel, then
asks the shared library, loaded as a foreign host would load it, how many
colours each palette picture uses.

Usage: crosscheck_pillow.py <write_bmp_fixtures program> <libKvBmp.so>
"""
import ctypes
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image


def read_expected(listing):
    lines = listing.read_text().splitlines()
    fixtures = []
    at = 0
    while at < len(lines):
        name, width, height, bits = lines[at].split()
        width, height = int(width), int(height)
        rows = [line.split() for line in lines[at + 1:at + 1 + height]]
        fixtures.append((name, width, height, int(bits), rows))
        at += 1 + height
    return fixtures


def main():
    program, library_path = sys.argv[1], sys.argv[2]
    library = ctypes.CDLL(library_path)
    library.NumColors.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    library.NumColors.restype = ctypes.c_int32
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([program, folder], check=True)
        fixtures = read_expected(Path(folder) / "expected.txt")
        if len(fixtures) < 8:
            failures.append("too few fixtures: %d" % len(fixtures))
        for name, width, height, bits, rows in fixtures:
            path = Path(folder) / name
            with Image.open(path) as image:
                if image.format != "BMP" or image.size != (width, height):
                    failures.append("%s: Pillow sees %s %s" % (name, image.format, image.size))
                    continue
                pixels = image.convert("RGB").load()
                for y in range(height):
                    for x in range(width):
                        seen = "%02x%02x%02x" % pixels[x, y]
                        if seen != rows[y][x]:
                            failures.append("%s: pixel (%d, %d) is %s, not %s" % (name, x, y, seen, rows[y][x]))
                colours = len({tuple(int(cell[i:i + 2], 16) for i in (0, 2, 4)) for row in rows for cell in row})
            if bits != 24:
                counted = library.NumColors(str(path).encode(), 0, 0)
                if counted != colours:
                    failures.append("%s: NumColors says %d, Pillow sees %d" % (name, counted, colours))
    for failure in failures:
        print(failure)
    print("%d fixtures checked, %d failures" % (len(fixtures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
