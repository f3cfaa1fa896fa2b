// Writes the test builder's kinds of bitmap into a folder, with a list of the
// colours each pixel must show, for an independent reader to check.
#include "bmp_builder.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace zel::test;

namespace {

// Fills every palette entry with random bytes and a random 0 or 1 as its fourth argument, then
// gives each pixel a random colour (24 bits) or a random entry.
BmpBuilder randomPicture(std::uint32_t width, std::uint32_t height, unsigned bits, std::mt19937 &random)
{
    BmpBuilder picture(width, height, bits);
    // Only palette depths have entries, 2 to the power of bits (16 for 4 bits); 24 bits has none.
    const unsigned entries = bits == 24 ? 0 : 1u << bits;
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i,
                      {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random())},
                      static_cast<std::uint8_t>(random() % 2));
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The branch also keeps the modulo below from dividing by the zero entries of 24 bits.
            if (bits == 24)
                picture.colour(x, row,
                               {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random())});
            else
                picture.index(x, row, random() % entries);
        }
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_bmp_fixtures <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // A fixed seed, and a braced list that is built in order, give the same pictures on every run.
    std::mt19937 random(13);
    struct Fixture
    {
        std::string name;
        BmpBuilder picture;
    };
    BmpBuilder twoColour(9, 3, 1);
    twoColour.palette({kBmpBlack, kBmpWhite}).index(0, 2, 1).index(8, 0, 1).index(4, 1, 1);
    BmpBuilder withGap(3, 2, 8);
    withGap.palette({kBmpRed, kBmpGreen, kBmpBlue}).index(1, 0, 1).index(2, 1, 2).gap(12);
    const std::vector<Fixture> fixtures = {
        {"two_colour_1bit.bmp", twoColour},
        {"random_1bit_33x2.bmp", randomPicture(33, 2, 1, random)},
        {"random_4bit_5x3.bmp", randomPicture(5, 3, 4, random)},
        {"random_4bit_16x4.bmp", randomPicture(16, 4, 4, random)},
        {"random_8bit_7x5.bmp", randomPicture(7, 5, 8, random)},
        {"gap_8bit.bmp", withGap},
        {"random_24bit_5x3.bmp", randomPicture(5, 3, 24, random)},
        {"random_24bit_4x4.bmp", randomPicture(4, 4, 24, random)},
    };
    // For each picture the list holds a line with name, width, height and bits, then one line per
    // row of six-digit hex colours in red, green, blue order.
    std::ofstream list(folder / "expected.txt");
    for (const Fixture &fixture : fixtures) {
        const BmpBuilder &picture = fixture.picture;
        writeFile(folder / fixture.name, picture.bytes());
        list << fixture.name << ' ' << picture.width() << ' ' << picture.height() << ' '
             << picture.bitsPerPixel() << '\n';
        // Top row of the picture first, as image readers hand rows out.
        for (std::uint32_t row = picture.height(); row-- > 0;) {
            for (std::uint32_t x = 0; x < picture.width(); ++x) {
                const Bgr colour = picture.colourAt(x, row);
                // Six hex digits and the terminating zero fit in 8 bytes.
                char text[8];
                std::snprintf(text, sizeof text, "%02x%02x%02x", colour.red, colour.green, colour.blue);
                list << (x == 0 ? "" : " ") << text;
            }
            list << '\n';
        }
    }
    // Exits 1 if any write to the list failed.
    return list ? 0 : 1;
}
