// The UK edition's samples and the band printer: writes against streams
// written by hand, bands of small pictures whose dots are known.
#include "bmp_builder.h"
#include "expected_stream.h"
#include "receipts/mono_bitmap_bands.h"
#include "receipts/uk_samples.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::LinkRig;

test::ExpectedStream expected(const std::string &file, const sim::NotationVariables &variables = {})
{
    // Loads an expected stream file from the expected folder, with its notation variables filled
    // in.
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file, variables);
}

void expectWrites(const std::string &file, const std::vector<Bytes> &writes,
                  const sim::NotationVariables &variables = {})
{
    const test::StreamComparison result = test::compareWrites(expected(file, variables), writes);
    EXPECT_TRUE(result) << file << ": " << result.report;
}

// A 1-bit picture whose palette index 0 is the pixel bit 0: a dot.
test::BmpBuilder picture(std::uint32_t width, std::uint32_t height, unsigned fill)
{
    // One bit per pixel; with black at palette index 0, fill 0 gives all dots and fill 1 gives
    // none.
    test::BmpBuilder builder(width, height, 1);
    builder.palette({test::kBmpBlack, test::kBmpWhite}).fillIndex(fill);
    return builder;
}

// monoBitmapBands returns either the bands or an error; an error is recorded as a test failure and
// no bands are returned.
std::vector<Bytes> bandsOf(const std::string &file)
{
    auto bands = monoBitmapBands(file);
    if (const auto *error = std::get_if<BandPictureError>(&bands)) {
        ADD_FAILURE() << error->reason;
        return {};
    }
    return std::get<std::vector<Bytes>>(bands);
}

Bytes band(const Bytes &widthBytes, const Bytes &columns)
{
    // The expected shape of a band: three command bytes, the two width bytes, one byte per column,
    // then three tail bytes.
    return hex("1B 2A 00") + widthBytes + columns + hex("1B 4A 10");
}

TEST(MonoBitmapBands, RowsGoTopDownEightToABandFromBitSevenAndZeroBitsPrint)
{
    // 9 pixels wide: two bytes per row, the pad bits of the second byte not sent.
    test::BmpBuilder builder = picture(9, 16, 1);
    builder.index(0, 15, 0); // the top row's first pixel
    builder.index(8, 0, 0);  // the bottom row's last pixel
    const std::vector<Bytes> bands = bandsOf(builder.bytes());
    ASSERT_EQ(bands.size(), 2u);
    // The top row lands on bit 7 (80) of the first band's first column, and the bottom row on bit
    // 0 (01) of the second band's ninth column; only 9 column bytes are sent, not the 16 that two
    // bytes a row could hold.
    EXPECT_EQ(bands[0], band(hex("09 00"), hex("80 00 00 00 00 00 00 00 00")));
    EXPECT_EQ(bands[1], band(hex("09 00"), hex("00 00 00 00 00 00 00 00 01")));
}

TEST(MonoBitmapBands, ALastPartialBandIsSentOnceWithItsMissingRowsBlank)
{
    const struct
    {
        std::uint32_t height;
        std::vector<Bytes> bands;
    } cases[] = {
        {8, {band(hex("08 00"), Bytes(8, '\xFF'))}},
        {16, {band(hex("08 00"), Bytes(8, '\xFF')), band(hex("08 00"), Bytes(8, '\xFF'))}},
        {17,
         {band(hex("08 00"), Bytes(8, '\xFF')), band(hex("08 00"), Bytes(8, '\xFF')),
          band(hex("08 00"), Bytes(8, '\x80'))}},
        {3, {band(hex("08 00"), Bytes(8, '\xE0'))}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bandsOf(picture(8, c.height, 0).bytes()), c.bands) << c.height << " rows";
}

TEST(MonoBitmapBands, WidthBytesAndStrideFollowTheHeader)
{
    // 300 pixels: nL 2C, nH 01.
    const std::vector<Bytes> wide = bandsOf(picture(300, 8, 0).bytes());
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0], band(hex("2C 01"), Bytes(300, '\xFF')));

    // An image size left 0 is taken as rows padded to four bytes.
    std::string unsized = picture(9, 16, 1).index(0, 15, 0).bytes();
    test::patch32(unsized, 34, 0);
    EXPECT_EQ(bandsOf(unsized)[0], band(hex("09 00"), hex("80 00 00 00 00 00 00 00 00")));

    // The widest picture the band buffer holds: pad bits past it are ignored.
    EXPECT_EQ(bandsOf(picture(651, 8, 0).bytes()).size(), 1u);
}

TEST(MonoBitmapBands, PicturesThatCannotBePrintedAreRefusedWithTheirReason)
{
    // Offset 22, the height, is set to -8 so the picture is top-down; offset 34 is set below the
    // size of its rows; offset 10 is set to point the pixel data at the end of the file.
    std::string topDown = picture(8, 8, 0).bytes();
    test::patch32(topDown, 22, static_cast<std::uint32_t>(-8));
    std::string smallSize = picture(8, 16, 0).bytes();
    test::patch32(smallSize, 34, 1);
    std::string dataAtTheEnd = picture(8, 8, 0).bytes();
    test::patch32(dataAtTheEnd, 10, static_cast<std::uint32_t>(dataAtTheEnd.size()));
    // A height of 0x7FFFFFFF with no image size makes the computed pixel data run past the end of
    // the file.
    std::string hugeHeight = picture(8, 8, 0).bytes();
    test::patch32(hugeHeight, 22, 0x7FFFFFFF);
    test::patch32(hugeHeight, 34, 0);
    const struct
    {
        const char *what;
        std::string file;
        const char *reason;
    } cases[] = {
        {"too wide", picture(652, 8, 0).bytes(), "652 pixels wide"},
        {"top-down", topDown, "not stored bottom-up"},
        {"image size smaller than its rows", smallSize, "image size field is too small"},
        {"pixel data starting at the end of the file", dataAtTheEnd, "past the end of the file"},
        {"a huge height, its image size left 0", hugeHeight, "past the end of the file"},
        {"truncated", picture(64, 64, 0).bytes().substr(0, 200), "past the end of the file"},
        {"no header", "BM", "too short"},
    };
    for (const auto &c : cases) {
        const auto bands = monoBitmapBands(c.file);
        const auto *error = std::get_if<BandPictureError>(&bands);
        ASSERT_NE(error, nullptr) << c.what;
        // Each reason only has to contain the listed phrase.
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << c.what << ": " << error->reason;
    }
}

TEST(UkSamples, PostageSlipAndLogoPrint)
{
    LinkRig rig;
    PrintUkPostageSlip(rig.link);
    expectWrites("uk-postage-slip.txt", rig.serial.writes);

    LinkRig logo;
    PrintUkLogo(logo.link);
    // The logo sample is exactly two writes.
    EXPECT_EQ(logo.serial.writes, (std::vector<Bytes>{hex("1D A1"), hex("1D 23 F0 1D 2F 00")}));
}

TEST(UkSamples, PostageSlipDecodesWithThePoundSignInItsDateLine)
{
    LinkRig rig;
    PrintUkPostageSlip(rig.link);
    const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::vector<test::PrintedLine> lines = decoded.lines();
    // The date line is 23 spaces followed by the date, with the byte 9C just before the amount.
    const std::string dateLine = std::string(23, ' ') + "23/06/04 " + hex("9C") + "4.05 FELO1";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const test::PrintedLine &line) {
        return line.text == dateLine;
    })) << decoded.listing();
}

// Each address line is padded with 38 spaces, which is how the expected licence slip places it.
const sim::NotationVariables holder{{"ADDRESS1", std::string(38, ' ') + "4 MILL LANE"},
                                    {"ADDRESS2", std::string(38, ' ') + "UPPER ASHCOMBE"},
                                    {"ADDRESS3", std::string(38, ' ') + "NORTHSHIRE"},
                                    {"ADDRESS4", std::string(38, ' ') + "NS7 2QD"},
                                    {"BIRTHDATE", "12/03/1961"}};

TEST(UkSamples, LicenceSlipEndsWithItsPictureInBandsFoundWithoutRegardToCase)
{
    test::TempFolder programFolder;
    std::filesystem::create_directory(programFolder / "logo");
    // Both the folder and the file name differ in case from Logo and QuarneMonoSmall.b2a, yet the
    // picture must still be found; an 8 by 8 picture gives a single band.
    test::writeFile(programFolder / "logo" / "quarnemonosmall.B2A", picture(8, 8, 0).bytes());
    LinkRig rig;
    PrintUkLicenceSlip(rig.link, rig.prompter, programFolder.path().string());
    expectWrites("uk-licence-slip.txt", rig.serial.writes, holder);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(UkSamples, AMissingPictureIsReportedAndTheSlipStillEnds)
{
    test::TempFolder programFolder;
    LinkRig rig;
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    // When the picture is absent, one message names the file, and the slip still sends its 17
    // writes of lines and end, with no band.
    PrintUkLicenceSlip(rig.link, rig.prompter, programFolder.path().string());
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_NE(rig.prompter.shown[0].text.find("QuarneMonoSmall.b2a"), std::string::npos);
    ASSERT_FALSE(rig.serial.writes.empty());
    EXPECT_EQ(rig.serial.writes.back(), hex("0C 1B 63 30 01"));
    EXPECT_EQ(rig.serial.writes.size(), 17u) << "the lines and the end, no band";
}

TEST(UkSamples, LogoDownloadStoresBothFilesUnderTheirNumbers)
{
    std::vector<std::pair<std::string, int>> downloads;
    // The callback receives each path built under the program folder's Logo folder, with codes 240
    // and 242; since nothing is read from disk here, the folder need not exist.
    DownloadUkLogos([&](const std::string &path, std::uint8_t code) { downloads.emplace_back(path, code); },
                    "/nonexistent/demo");
    EXPECT_EQ(downloads,
              (std::vector<std::pair<std::string, int>>{{"/nonexistent/demo/Logo/BKQLogo.lgo", 240},
                                                        {"/nonexistent/demo/Logo/QLQLTLogo.lgo", 242}}));
}

} // namespace
} // namespace zel
