"""Writes random monochrome and two-colour palette bitmaps (1, 4 and 8 bits),
turns them into graphics-line and logo files through the shared library,
loaded as a foreign host loads it, and compares each file with a short
reference encoder written here from the file layouts, applied to the pixels
Pillow reads. Decoding each file must give those pixels back, apart from the
bits the masking of real-time command pairs sets.

Usage: crosscheck_printer_files.py <libKvBmp.so>
"""
import ctypes
import random
import struct
import sys
import tempfile
from pathlib import Path

from PIL import Image

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)
DONE = 0
NOT_USABLE = 12


def load(library_path):
    library = ctypes.CDLL(library_path)
    for name in ("SaveBMPAsGfx", "SaveBMPAsLogo"):
        function = getattr(library, name)
        function.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
        function.restype = ctypes.c_int32
    return library


def write_bmp(path, bits, palette, rows):
    """A bottom-up BMP with the 40-byte header and a full palette; rows top first."""
    height, width = len(rows), len(rows[0])
    stride = (width * bits + 31) // 32 * 4
    entries = 1 << bits
    palette = palette + [BLACK] * (entries - len(palette))
    pixels = bytearray()
    for row in reversed(rows):
        packed = bytearray(stride)
        for x, index in enumerate(row):
            if bits == 8:
                packed[x] = index
            elif bits == 4:
                packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
            else:
                packed[x // 8] |= index << (7 - x % 8)
        pixels += packed
    offset = 54 + 4 * entries
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    table = b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    path.write_bytes(header + table + bytes(pixels))


def pillow_rows(path):
    with Image.open(path) as image:
        width, height = image.size
        colours = list(image.convert("RGB").getdata())
    return [colours[y * width:(y + 1) * width] for y in range(height)]


# ---- reference encoder ----

def dot_planes(rows, select):
    """Plane A and B rows (lists of dot flags) or None for a colour the files cannot carry."""
    used = {colour for row in rows for colour in row}
    two_colour = not used <= {WHITE, BLACK}
    second = {1: RED, 2: BLUE}.get(select)
    if two_colour and not used <= {WHITE, BLACK, second}:
        return None
    plane_a = [[colour in (BLACK, second) for colour in row] for row in rows]
    plane_b = [[colour == BLACK for colour in row] for row in rows] if two_colour else None
    return plane_a, plane_b


def pack(dots, length):
    packed = bytearray(length)
    for x, dot in enumerate(dots):
        if dot:
            packed[x // 8] |= 0x80 >> (x % 8)
    return bytes(packed)


def encode_graphics(planes):
    plane_a, plane_b = planes
    out = bytearray()
    for y, row in enumerate(plane_a):
        if plane_b is None:
            out += b"\x1d\x82" + pack(row, 72)
        else:
            out += b"\x1d\x83" + pack(row, 72) + pack(plane_b[y], 72)
    return bytes(out)


def encode_logo(planes, width, height):
    plane_a, plane_b = planes
    x, y = (width + 7) // 8, (height + 7) // 8
    count = 1 if plane_b is None else 2
    out = bytearray(b"\x1d\x84" + bytes((count, x, y)))
    for row in range(height):
        out += pack(plane_a[row], x)
        if plane_b is not None:
            out += pack(plane_b[row], x)
    out += bytes(x * count * (8 * y - height))
    return bytes(out)


def mask(data):
    """The masking walk: windows over each record's data but its last byte."""
    data = bytearray(data)
    original = bytes(data)
    p = 0
    while p < len(data):
        window = None
        if original[p:p + 2] == b"\x1d\x83":
            p, window = p + 2, 143
        elif original[p:p + 2] == b"\x1d\x82":
            p, window = p + 2, 71
        elif original[p:p + 3] in (b"\x1d\x84\x02", b"\x1d\x84\x01") and p + 5 <= len(data):
            planes, x, y = original[p + 2], original[p + 3], original[p + 4]
            p, window = p + 5, 8 * planes * x * y - 1
        if window is not None:
            for q in range(p, min(p + window, len(data) - 1)):
                pair = original[q:q + 2]
                if pair in (b"\x10\x04", b"\x10\x05"):
                    data[q] = 0x30
                elif pair in (b"\x1d\x03", b"\x1d\x04", b"\x1d\x05"):
                    data[q] = 0x3D
            p += window
        p += 1
    return bytes(data)


# ---- decoding the files ----

def decode_graphics(data):
    """Plane rows of a graphics-line file as (A, B or None) byte strings."""
    rows, at = [], 0
    while at < len(data):
        kind = data[at + 1]
        if kind == 0x82:
            rows.append((data[at + 2:at + 74], None))
            at += 74
        else:
            rows.append((data[at + 2:at + 74], data[at + 74:at + 146]))
            at += 146
    return rows


def decode_logo(data):
    count, x, y = data[2], data[3], data[4]
    rows, at = [], 5
    for _ in range(8 * y):
        plane_a = data[at:at + x]
        plane_b = data[at + x:at + 2 * x] if count == 2 else None
        rows.append((plane_a, plane_b))
        at += x * count
    return rows, at


def same_apart_from_masked_bits(actual, expected):
    if len(actual) != len(expected):
        return False
    for got, want in zip(actual, expected):
        if got != want and not (want in (0x10, 0x1D) and got == want | 0x20):
            return False
    return True


# ---- pictures ----

REALTIME_BYTES = [0x10, 0x1D, 0x04, 0x05, 0x03, 0x00, 0xFF]


def random_dots(rng, width):
    """Row dots, often made of bytes that form real-time command pairs."""
    if rng.random() < 0.5:
        return [rng.random() < 0.3 for _ in range(width)]
    dots = []
    while len(dots) < width:
        value = rng.choice(REALTIME_BYTES)
        dots += [bool(value & (0x80 >> bit)) for bit in range(8)]
    return dots[:width]


def random_picture(rng, bits, width, height, kind, select):
    """Palette and index rows; kind is 'mono', 'two' or 'foreign'."""
    entries = 1 << bits
    second = {1: RED, 2: BLUE}.get(select, RED)
    if bits == 1:
        ink = BLACK if kind == "mono" else second if kind == "two" else GREEN
        palette = [WHITE, ink] if rng.random() < 0.5 else [ink, WHITE]
        paper, dot = palette.index(WHITE), palette.index(ink)
        rows = [[dot if d else paper for d in random_dots(rng, width)] for _ in range(height)]
        return palette, rows
    palette = [rng.choice([WHITE, BLACK, RED, BLUE, GREEN, (9, 9, 9)]) for _ in range(entries)]
    whites = [i for i in range(entries) if i % 3 == 0]
    blacks = [i for i in range(entries) if i % 3 == 1]
    others = [i for i in range(entries) if i % 3 == 2]
    for i in whites:
        palette[i] = WHITE
    for i in blacks:
        palette[i] = BLACK
    for i in others[:2]:
        palette[i] = {"mono": rng.choice([RED, GREEN]), "two": second, "foreign": GREEN}[kind]
    rows = []
    for _ in range(height):
        row = []
        for d in random_dots(rng, width):
            if not d:
                row.append(rng.choice(whites))
            elif kind != "mono" and rng.random() < 0.4:
                row.append(rng.choice(others[:2]))
            else:
                row.append(rng.choice(blacks))
        rows.append(row)
    if kind != "mono":
        rows[rng.randrange(height)][rng.randrange(width)] = others[0]
    return palette, rows


class Checker:
    def __init__(self, library, folder):
        self.library = library
        self.folder = Path(folder)
        self.failures = []
        self.files = 0

    def fail(self, text):
        self.failures.append(text)

    def check(self, number, rng, graphics):
        bits = rng.choice([1, 4, 8])
        width = rng.randint(1, 576 if graphics else 200)
        height = rng.randint(1, 24 if graphics else 70)
        kind = rng.choice(["mono", "mono", "two", "two", "foreign"])
        select = rng.choice([1, 2]) if rng.random() < 0.9 else rng.choice([0, 3, -1])
        palette, index_rows = random_picture(rng, bits, width, height, kind, select)
        source = self.folder / ("picture%d.bmp" % number)
        target = self.folder / ("picture%d.prn" % number)
        write_bmp(source, bits, palette, index_rows)
        rows = pillow_rows(source)
        label = "%s %d (%d bits, %dx%d, %s, select %d)" % (
            "graphics" if graphics else "logo", number, bits, width, height, kind, select)

        save = self.library.SaveBMPAsGfx if graphics else self.library.SaveBMPAsLogo
        code = save(str(source).encode(), str(target).encode(), select)
        self.files += 1
        planes = dot_planes(rows, select)
        if planes is None:
            if code != NOT_USABLE or target.read_bytes() != b"":
                self.fail("%s: result %d, not 12 with an empty file" % (label, code))
            return
        if code != DONE:
            self.fail("%s: result %d" % (label, code))
            return
        data = target.read_bytes()
        encoded = encode_graphics(planes) if graphics else encode_logo(planes, width, height)
        if data != mask(encoded):
            self.fail("%s: the file differs from the reference" % label)
        self.check_decoding(label, data, planes, width, height, graphics)

    def check_decoding(self, label, data, planes, width, height, graphics):
        plane_a, plane_b = planes
        if graphics:
            decoded, length = decode_graphics(data), 72
            if len(data) != (74 if plane_b is None else 146) * height:
                self.fail("%s: %d bytes" % (label, len(data)))
        else:
            decoded, end = decode_logo(data)
            length = (width + 7) // 8
            if end != len(data):
                self.fail("%s: %d bytes, the header tells %d" % (label, len(data), end))
        for y, (got_a, got_b) in enumerate(decoded):
            want_a = pack(plane_a[y], length) if y < height else bytes(length)
            want_b = None
            if plane_b is not None:
                want_b = pack(plane_b[y], length) if y < height else bytes(length)
            if not same_apart_from_masked_bits(got_a, want_a) or (
                    want_b is not None and not same_apart_from_masked_bits(got_b, want_b)):
                self.fail("%s: row %d decodes to other dots" % (label, y))
                return


def main():
    library = load(sys.argv[1])
    rng = random.Random(20261217)
    with tempfile.TemporaryDirectory() as folder:
        checker = Checker(library, folder)
        for number in range(120):
            checker.check(number, rng, graphics=number % 2 == 0)
    for failure in checker.failures:
        print(failure)
    print("%d files checked, %d failures" % (checker.files, len(checker.failures)))
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
