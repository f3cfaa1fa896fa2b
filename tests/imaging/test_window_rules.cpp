/*
 * Checks three rules of the imaging code against tables of worked cases. displayRect sizes a
 * picture in twips and centres it. AreaScaler averages source rows into smaller or larger target
 * rows and hands each finished row to its callback. imageHeightFromText reads a height out of free
 * text. A broad sweep then checks how the scaler rounds exact halves for every grey level and many
 * area sizes.
 */
#include "imaging/display_rule.h"
#include "imaging/image_height.h"
#include "imaging/picture_scaling.h"
#include "shell/window_units.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zel::imaging {
namespace {

TEST(DisplayRule, SizesAndCentresThePictureInTwips)
{
    struct Case
    {
        std::uint32_t width, length;
        double left, boxWidth, boxHeight;
        int leftPixels, widthPixels, heightPixels;
    };
    // In every case the box is 9.2 twips per picture column and 8 per row, e.g. 1104 × 9.2 =
    // 10156.8 and 576 × 8 = 4608; the expected pixels match the twips divided by 15 and rounded,
    // e.g. 479 / 15 = 31.9 → 32 and 4608 / 15 = 307.2 → 307.
    const Case cases[] = {
        // 11115 - 10156.8 = 958.2, rounded 958, halved 479.
        {1104, 576, 479, 10156.8, 4608, 32, 677, 307},
        // 11115 - 220.8 = 10894.2 -> 10894 -> 5447.
        {24, 8, 5447, 220.8, 64, 363, 15, 4},
        // 11115 - 18.4 = 11096.6 -> 11097 -> 5548.5: rounded before halving, not after.
        {2, 1, 5548.5, 18.4, 8, 370, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The left edge is half the rounded difference between 11115 and the box width, so the box
        // is centred in that span.
        const TwipsBox box = displayRect(11115, c.width, c.length);
        EXPECT_DOUBLE_EQ(box.left, c.left);
        EXPECT_DOUBLE_EQ(box.width, c.boxWidth);
        EXPECT_DOUBLE_EQ(box.height, c.boxHeight);
        EXPECT_EQ(twipsToPixels(box.left), c.leftPixels);
        EXPECT_EQ(twipsToPixels(box.width), c.widthPixels);
        EXPECT_EQ(twipsToPixels(box.height), c.heightPixels);
    }
}

TEST(AreaScaler, EachPixelIsTheMeanOfTheAreaItCovers)
{
    struct Case
    {
        const char *name;
        std::uint32_t width, height; // of the source
        std::vector<std::uint8_t> source;
        std::uint32_t targetWidth, targetHeight;
        std::vector<std::uint8_t> expected;
    };
    // Halved both ways: target pixel 0 is the mean of 0, 40, 20 and 60, which is 30, and pixel 1
    // the mean of 100, 200, 120 and 40, which is 115.
    const Case cases[] = {
        {"halved both ways", 4, 2, {0, 40, 100, 200, 20, 60, 120, 40}, 2, 1, {30, 115}},
        // Target pixel 0 covers pixel 0 and half of pixel 1: (0 + 45) / 1.5.
        {"three columns to two", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
        {"three rows to two", 1, 3, {0, 90, 180}, 1, 2, {30, 150}},
        {"two columns to three", 2, 1, {0, 90}, 3, 1, {0, 45, 90}},
        {"same size", 2, 2, {1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}},
        {"one pixel to six", 1, 1, {77}, 2, 3, {77, 77, 77, 77, 77, 77}},
        {"a half rounds up", 2, 1, {0, 1}, 1, 1, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> result;
        std::vector<std::uint32_t> rows;
        // The callback gets a target row number and targetWidth pixels; rows is compared below
        // with 0, 1, 2 … so each target row must come exactly once and in order.
        AreaScaler scaler(c.width, c.height, c.targetWidth, c.targetHeight,
                          [&](std::uint32_t row, const std::uint8_t *pixels) {
                              rows.push_back(row);
                              result.insert(result.end(), pixels, pixels + c.targetWidth);
                          });
        for (std::uint32_t row = 0; row < c.height; ++row)
            scaler.addRow(c.source.data() + std::size_t(row) * c.width);
        EXPECT_EQ(result, c.expected);
        std::vector<std::uint32_t> inOrder(c.targetHeight);
        for (std::uint32_t i = 0; i < c.targetHeight; ++i)
            inOrder[i] = i;
        EXPECT_EQ(rows, inOrder);
    }
}

// Areas of every even size up to 200 pixels, as a row and as a column: 510
// such areas side by side are scaled to 510 pixels, two for each level. In
// the first, half of the area is the level and half the next, an exact half,
// which shows the next level; in the second one pixel fewer is the next
// level, which shows the level itself.
TEST(AreaScaler, AnExactHalfRoundsUpForEveryAreaAndLevel)
{
    constexpr std::uint32_t areas = 2 * 255;
    int wrong = 0;
    std::string first;
    for (std::uint32_t area = 2; area <= 200; area += 2) {
        const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{area, 1}, {1, area}};
        for (const auto &[width, height] : shapes) {
            // Area by area, row by row of it: the pixels of the next level first.
            std::vector<std::uint8_t> source(std::size_t(areas) * width * height);
            for (std::uint32_t number = 0; number < areas; ++number) {
                // For even numbers half the area's pixels are level + 1; for odd numbers one
                // fewer. With an area of 4 and number 7, level is 3 and higher is 1, so the pixels
                // 4, 3, 3, 3 average 3.25, which must show as 3.
                const std::uint32_t level = number / 2, higher = area / 2 - number % 2;
                for (std::uint32_t y = 0; y < height; ++y) {
                    const std::uint32_t before = y * width; // pixels of the area in rows above
                    // Of the higher pixels at level + 1, a column shape gives row y one of them
                    // while y < higher; a row shape, where before is always 0, gives higher of its
                    // width. The inner min keeps the unsigned subtraction from wrapping.
                    const std::uint32_t high = std::min(width, higher - std::min(higher, before));
                    // Row y of the source holds every area's row y side by side; area number
                    // starts at number × width within it.
                    auto row =
                        source.begin() + std::ptrdiff_t(std::size_t(y) * areas * width + number * width);
                    std::fill_n(row, high, std::uint8_t(level + 1));
                    std::fill_n(row + high, width - high, std::uint8_t(level));
                }
            }
            std::vector<std::uint8_t> shown;
            // Each area shrinks to one pixel of a single target row, which the callback keeps.
            AreaScaler scaler(
                areas * width, height, areas, 1,
                [&](std::uint32_t, const std::uint8_t *pixels) { shown.assign(pixels, pixels + areas); });
            for (std::uint32_t y = 0; y < height; ++y)
                scaler.addRow(source.data() + std::size_t(y) * areas * width);
            for (std::uint32_t number = 0; number < areas; ++number) {
                const std::uint32_t level = number / 2, expected = number % 2 == 0 ? level + 1 : level;
                // Only the first mismatch is described; later ones are just counted.
                if (shown.at(number) != expected && wrong++ == 0)
                    first = std::to_string(width) + " x " + std::to_string(height) + ", level " +
                            std::to_string(level) +
                            (number % 2 == 0 ? " and a half" : " and a half less a pixel") + ": " +
                            std::to_string(shown[number]);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST(ImageHeight, TakesTheLeadingNumberOfTheText)
{
    struct Case
    {
        const char *text;
        std::optional<int> height;
    };
    // The cases fix the rules: leading blanks and a plus sign are skipped, blanks between digits
    // are ignored, reading stops at other text, one fraction is rounded half to even (12.5 → 12,
    // 13.5 → 14), and only 1 to 65535 after rounding is accepted, so 0.4 and 65535.6 give nothing.
    const Case cases[] = {
        {"576", 576},
        {" 424 ", 424},
        {"+7", 7},
        {"500px", 500},
        {"5 00", 500},
        {"12.5", 12},
        {"13.5", 14},
        {"1.2.3", 1},
        {"0.6", 1},
        {"65535", 65535},
        {"", {}},
        {"px500", {}},
        {"0", {}},
        {"0.4", {}},
        {"-1", {}},
        {"65536", {}},
        {"65535.6", {}},
        {"1e3", 1},
        {"99999999999999999999", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imageHeightFromText(c.text), c.height) << '"' << c.text << '"';
}

} // namespace
} // namespace zel::imaging
