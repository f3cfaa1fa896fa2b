"""Checks Convert24to8Bits from a foreign host: pictures made with Pillow are
reduced by the shared library (loaded with ctypes), and each output is read
back with Pillow and with ImageMagick's identify.

For each output, with n the smaller of 250 and the number of sampled colours:
the palette beyond n is zero, every index is below n, each pixel's colour has
a nearest colour among the first n entries at its index (the lowest such
index), and those n colours are sampled colours of the input.

Usage: crosscheck_reduction.py <libKvBmp.so>
"""
import ctypes
import math
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image


def random_picture(width, height, seed, levels=256):
    generator = random.Random(seed)
    step = 255 // (levels - 1)
    image = Image.new("RGB", (width, height))
    image.putdata([tuple(generator.randrange(levels) * step for _ in range(3)) for _ in range(width * height)])
    return image


def gradient_picture(width, height, noise, seed):
    generator = random.Random(seed)
    pixels = []
    for y in range(height):
        for x in range(width):
            colour = (255 * x // max(1, width - 1), 255 * y // max(1, height - 1), (x + y) * 255 // (width + height))
            pixels.append(tuple(min(255, max(0, c + generator.randint(-noise, noise))) for c in colour))
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    return image


def sampled_colours(image):
    width, height = image.size
    step = int(math.sqrt(height * width / 10000.0)) or 1
    pixels = image.load()
    # Row 0 of the file is the bottom row of the picture.
    return {pixels[x, height - 1 - row] for row in range(0, height, step) for x in range(0, width, step)}


def check_output(name, image, output):
    failures = []
    data = output.read_bytes()
    width, height = image.size
    stride = (width + 3) // 4 * 4
    offset, = struct.unpack_from("<I", data, 10)
    file_size, = struct.unpack_from("<I", data, 2)
    bits, = struct.unpack_from("<H", data, 28)
    if (offset, file_size, bits, len(data)) != (1078, 1078 + stride * height, 8, 1078 + stride * height):
        failures.append("%s: header says offset %d, size %d, %d bits for %d bytes" % (name, offset, file_size, bits, len(data)))
        return failures
    palette = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(256)]
    sampled = sampled_colours(image)
    n = min(250, len(sampled))
    if any(entry != (0, 0, 0, 0) for entry in palette[n:]):
        failures.append("%s: palette entries from %d on are not zero" % (name, n))
    colours = [(red, green, blue) for blue, green, red, mark in palette[:n]]
    if any(mark != 0 for _, _, _, mark in palette[:n]):
        failures.append("%s: a palette entry has a non-zero fourth byte" % name)
    if len(set(colours)) != n or not set(colours) <= sampled:
        failures.append("%s: the %d palette colours are not distinct sampled colours" % (name, n))

    with Image.open(output) as reduced:
        if reduced.mode != "P" or reduced.size != image.size:
            return failures + ["%s: Pillow reads %s %s" % (name, reduced.mode, reduced.size)]
        indices = list(reduced.getdata())
        pillow_palette = reduced.getpalette()[:3 * n]
    if pillow_palette != [c for colour in colours for c in colour]:
        failures.append("%s: Pillow reads another palette" % name)

    squares = [(level - 255) ** 2 for level in range(511)]
    shifted = [(255 - red, 255 - green, 255 - blue) for red, green, blue in colours]
    nearest = {}
    for index, colour in zip(indices, image.getdata()):
        if index >= n:
            failures.append("%s: index %d is not below %d" % (name, index, n))
            break
        if colour not in nearest:
            red, green, blue = colour
            distances = [squares[red + r] + squares[green + g] + squares[blue + b] for r, g, b in shifted]
            nearest[colour] = distances.index(min(distances))
        if index != nearest[colour]:
            failures.append("%s: %s has index %d, the nearest is %d" % (name, colour, index, nearest[colour]))
            break

    identify = subprocess.run(["/usr/bin/identify", "-regard-warnings", str(output)], capture_output=True, text=True)
    if identify.returncode != 0:
        failures.append("%s: identify refuses the output: %s" % (name, identify.stderr.strip()))
    return failures


def main():
    library = ctypes.CDLL(sys.argv[1])
    library.Convert24to8Bits.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    library.Convert24to8Bits.restype = ctypes.c_int32
    pictures = {
        "random": random_picture(131, 89, 1),
        "random few levels": random_picture(301, 203, 2, levels=4),
        "random tall": random_picture(5, 1601, 3),
        "gradient": gradient_picture(240, 180, 0, 4),
        "gradient and noise": gradient_picture(110, 90, 12, 5),
        "gradient sampled": gradient_picture(330, 250, 2, 6),
        "one pixel": random_picture(1, 1, 7),
    }
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for number, (name, image) in enumerate(pictures.items()):
            source = Path(folder) / ("in%d.bmp" % number)
            output = Path(folder) / ("out%d.bmp" % number)
            image.save(source, "BMP")
            result = library.Convert24to8Bits(str(source).encode(), str(output).encode())
            if result != 0:
                failures.append("%s: result %d" % (name, result))
                continue
            failures += check_output(name, image, output)
    for failure in failures:
        print(failure)
    print("%d pictures checked, %d failures" % (len(pictures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
