/*
 * Pins the exact bytes of every command builder in the cmd namespace against a table of expected
 * hex, and checks that parameters outside each builder's accepted values throw
 * std::invalid_argument. Each table row pairs a name, a deferred builder call and the expected
 * hex, and one test walks the table comparing hex renderings and sizes. A separate test confirms
 * that a zero parameter is kept as a real byte, so commands built from zero values keep their full
 * length when joined. Multi-byte numbers in the expected bytes are low byte first, as the
 * print-area, bit-image and image-height rows show.
 */
#include "link/bytes.h"
#include "link/commands.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zel;

namespace {

// One expected command: a label shown when the row fails, the call that builds the command, and
// its bytes written as space-separated hex for hex() to parse.
struct Row
{
    // Streamed into failure messages, so a mismatch names the command and the parameter under
    // test.
    const char *name;
    // Held as a function so the builder runs only inside the test loop. A builder that throws then
    // fails that test instead of throwing while the static table is being set up.
    std::function<Bytes()> build;
    // Spaces go between bytes only; hex() turns "1B 4A FA" into three bytes, for example.
    const char *expected;
};

// Makes payloads too long to write as hex, such as 900 zero bytes for a 300-column 24-dot image or
// 256 'A's for an over-long CODE128. The count-based string constructor keeps zero characters as
// ordinary content.
std::string repeated(std::size_t count, char value)
{
    return std::string(count, value);
}

// One row per command and parameter value the printer is sent.
const std::vector<Row> &rows()
{
    // Built once on the first call and reused by later calls. Some rows show how parameters are
    // coded. With ParameterForm::Digit, justify and rotateClockwise add 0x30, so Centre gives 31
    // instead of 01. pageModePrintArea(0, 0, 752, 1360) writes each value as two bytes, low byte
    // first: 752 = 0x02F0 becomes F0 02 and 1360 = 0x0550 becomes 50 05.
    static const std::vector<Row> table = {
        {"initialize", [] { return cmd::initialize(); }, "1B 40"},
        {"reset", [] { return cmd::reset(); }, "1D FF"},
        {"clearError", [] { return cmd::clearError(); }, "1D 03 02"},
        {"slipEnd", [] { return cmd::slipEnd(); }, "1D 03 03"},
        {"realTimeRequest 02", [] { return cmd::realTimeRequest(0x02); }, "10 05 02"},
        {"realTimeRequest 03", [] { return cmd::realTimeRequest(0x03); }, "10 05 03"},
        {"realTimeRequest 06", [] { return cmd::realTimeRequest(0x06); }, "10 05 06"},

        {"printMode normal", [] { return cmd::printMode(PrintMode::Normal); }, "1B 21 00"},
        {"printMode small", [] { return cmd::printMode(PrintMode::SmallFont); }, "1B 21 01"},
        {"printMode emphasized", [] { return cmd::printMode(PrintMode::Emphasized); }, "1B 21 08"},
        {"printMode double high", [] { return cmd::printMode(PrintMode::DoubleHigh); }, "1B 21 10"},
        {"printMode high emphasized", [] { return cmd::printMode(PrintMode::DoubleHighEmphasized); },
         "1B 21 18"},
        {"printMode 1E", [] { return cmd::printMode(PrintMode::DoubleHighEmphasizedExtraBits); }, "1B 21 1E"},
        {"printMode double wide", [] { return cmd::printMode(PrintMode::DoubleWide); }, "1B 21 20"},
        {"printMode high wide", [] { return cmd::printMode(PrintMode::DoubleHighWide); }, "1B 21 30"},
        {"characterSizeNormal", [] { return cmd::characterSizeNormal(); }, "1D 21 00"},
        {"emphasized on", [] { return cmd::emphasized(true); }, "1B 45 01"},
        {"emphasized off", [] { return cmd::emphasized(false); }, "1B 45 00"},
        {"underline on", [] { return cmd::underline(true); }, "1B 2D 01"},
        {"underline off", [] { return cmd::underline(false); }, "1B 2D 00"},
        {"whiteOnBlack on", [] { return cmd::whiteOnBlack(true); }, "1D 42 01"},
        {"whiteOnBlack off", [] { return cmd::whiteOnBlack(false); }, "1D 42 00"},
        {"italic on", [] { return cmd::italic(true); }, "1B 49 01"},
        {"italic off", [] { return cmd::italic(false); }, "1B 49 00"},
        {"unidirectional on", [] { return cmd::unidirectional(true); }, "1B 55 01"},
        {"unidirectional off", [] { return cmd::unidirectional(false); }, "1B 55 00"},

        {"justify left", [] { return cmd::justify(Justification::Left); }, "1B 61 00"},
        {"justify centre", [] { return cmd::justify(Justification::Centre); }, "1B 61 01"},
        {"justify right", [] { return cmd::justify(Justification::Right); }, "1B 61 02"},
        {"justify left digit", [] { return cmd::justify(Justification::Left, ParameterForm::Digit); },
         "1B 61 30"},
        {"justify centre digit", [] { return cmd::justify(Justification::Centre, ParameterForm::Digit); },
         "1B 61 31"},
        {"rotate on", [] { return cmd::rotateClockwise(true); }, "1B 56 01"},
        {"rotate off", [] { return cmd::rotateClockwise(false); }, "1B 56 00"},
        {"rotate on digit", [] { return cmd::rotateClockwise(true, ParameterForm::Digit); }, "1B 56 31"},
        {"rotate off digit", [] { return cmd::rotateClockwise(false, ParameterForm::Digit); }, "1B 56 30"},
        {"upsideDown on", [] { return cmd::upsideDown(true); }, "1B 7B 01"},
        {"upsideDown off", [] { return cmd::upsideDown(false); }, "1B 7B 00"},
        {"selectPageMode", [] { return cmd::selectPageMode(); }, "1B 4C"},
        {"pageModePrintArea 752 x 1360", [] { return cmd::pageModePrintArea(0, 0, 752, 1360); },
         "1B 57 00 00 00 00 F0 02 50 05"},
        {"pageModeDirection", [] { return cmd::pageModeDirection(0x01); }, "1B 54 01"},
        {"formFeed", [] { return cmd::formFeed(); }, "0C"},

        {"station slip", [] { return cmd::selectStation(StationSelect::Slip); }, "1B 63 30 04"},
        {"station receipt", [] { return cmd::selectStation(StationSelect::Receipt); }, "1B 63 30 02"},
        {"station end slip", [] { return cmd::selectStation(StationSelect::EndSlip); }, "1B 63 30 01"},
        {"clampDelay 0.1 s", [] { return cmd::clampDelay(0x00, 1); }, "1B 66 00 01"},
        {"clampDelay 0.5 s", [] { return cmd::clampDelay(0x00, 5); }, "1B 66 00 05"},
        {"clampDelay 1 s", [] { return cmd::clampDelay(0x00, 10); }, "1B 66 00 0A"},
        {"clampDelay 2 s", [] { return cmd::clampDelay(0x00, 20); }, "1B 66 00 14"},
        {"clampDelay licence slip", [] { return cmd::clampDelay(0x10, 0x10); }, "1B 66 10 10"},
        {"releasePaper", [] { return cmd::releasePaper(); }, "1B 71"},
        {"clampRelease", [] { return cmd::clampRelease(); }, "18"},
        {"paperSensorStatus", [] { return cmd::paperSensorStatus(); }, "1B 76"},
        {"gsDc4 02", [] { return cmd::gsDc4(0x02); }, "1D 14 02"},
        {"gsDc4 03", [] { return cmd::gsDc4(0x03); }, "1D 14 03"},
        {"gsDc4 05", [] { return cmd::gsDc4(0x05); }, "1D 14 05"},
        {"gsDc4 0A", [] { return cmd::gsDc4(0x0A); }, "1D 14 0A"},
        {"gsDc4 15", [] { return cmd::gsDc4(0x15); }, "1D 14 15"},
        {"gsNak 04", [] { return cmd::gsNak(0x04); }, "1D 15 04"},
        {"dc4 02", [] { return cmd::dc4(0x02); }, "14 02"},
        {"dc4 05", [] { return cmd::dc4(0x05); }, "14 05"},
        {"dc4 06", [] { return cmd::dc4(0x06); }, "14 06"},
        {"dc4 07", [] { return cmd::dc4(0x07); }, "14 07"},
        {"dc4 09", [] { return cmd::dc4(0x09); }, "14 09"},
        {"dc4 08 1A", [] { return cmd::dc4(0x08, 0x1A); }, "14 08 1A"},
        {"nak 02", [] { return cmd::nak(0x02); }, "15 02"},
        {"nak 04", [] { return cmd::nak(0x04); }, "15 04"},
        {"nak 05", [] { return cmd::nak(0x05); }, "15 05"},
        {"nak 06", [] { return cmd::nak(0x06); }, "15 06"},
        {"nak 09", [] { return cmd::nak(0x09); }, "15 09"},
        {"nak 0A", [] { return cmd::nak(0x0A); }, "15 0A"},
        {"nak 0B", [] { return cmd::nak(0x0B); }, "15 0B"},
        {"nak 0D", [] { return cmd::nak(0x0D); }, "15 0D"},
        {"nak 10", [] { return cmd::nak(0x10); }, "15 10"},
        {"nak 15", [] { return cmd::nak(0x15); }, "15 15"},
        {"nak 1D", [] { return cmd::nak(0x1D); }, "15 1D"},
        {"syn 00", [] { return cmd::syn(0x00); }, "16 00"},
        {"syn 02", [] { return cmd::syn(0x02); }, "16 02"},
        {"syn 03", [] { return cmd::syn(0x03); }, "16 03"},
        {"syn 0C", [] { return cmd::syn(0x0C); }, "16 0C"},
        {"escDc4 19", [] { return cmd::escDc4(0x19); }, "1B 14 19"},
        {"escDc4 11", [] { return cmd::escDc4(0x11); }, "1B 14 11"},
        {"escDc4 12", [] { return cmd::escDc4(0x12); }, "1B 14 12"},
        {"escDc4 21", [] { return cmd::escDc4(0x21); }, "1B 14 21"},
        {"escDc4 22", [] { return cmd::escDc4(0x22); }, "1B 14 22"},
        {"escDc2", [] { return cmd::escDc2(); }, "1B 12"},
        {"usTilde 02", [] { return cmd::usTilde(0x02); }, "1F 7E 01 02"},
        {"usTilde 01", [] { return cmd::usTilde(0x01); }, "1F 7E 01 01"},
        {"dle", [] { return cmd::dle(); }, "10"},

        {"lineFeed", [] { return cmd::lineFeed(); }, "0A"},
        {"feedDots 00", [] { return cmd::feedDots(0x00); }, "1B 4A 00"},
        {"feedDots 04", [] { return cmd::feedDots(0x04); }, "1B 4A 04"},
        {"feedDots 0D", [] { return cmd::feedDots(0x0D); }, "1B 4A 0D"},
        {"feedDots 0E", [] { return cmd::feedDots(0x0E); }, "1B 4A 0E"},
        {"feedDots 10", [] { return cmd::feedDots(0x10); }, "1B 4A 10"},
        {"feedDots 1E", [] { return cmd::feedDots(0x1E); }, "1B 4A 1E"},
        {"feedDots 28", [] { return cmd::feedDots(0x28); }, "1B 4A 28"},
        {"feedDots 32", [] { return cmd::feedDots(0x32); }, "1B 4A 32"},
        {"feedDots 3C", [] { return cmd::feedDots(0x3C); }, "1B 4A 3C"},
        {"feedDots 4B", [] { return cmd::feedDots(0x4B); }, "1B 4A 4B"},
        {"feedDots 55", [] { return cmd::feedDots(0x55); }, "1B 4A 55"},
        {"feedDots 80", [] { return cmd::feedDots(0x80); }, "1B 4A 80"},
        {"feedDots FA", [] { return cmd::feedDots(0xFA); }, "1B 4A FA"},
        {"feedDots FF", [] { return cmd::feedDots(0xFF); }, "1B 4A FF"},
        {"feedLines 01", [] { return cmd::feedLines(1); }, "1B 64 01"},
        {"feedLines 02", [] { return cmd::feedLines(2); }, "1B 64 02"},
        {"feedLines 03", [] { return cmd::feedLines(3); }, "1B 64 03"},
        {"feedLines 04", [] { return cmd::feedLines(4); }, "1B 64 04"},
        {"feedLines 05", [] { return cmd::feedLines(5); }, "1B 64 05"},
        {"feedLines 06", [] { return cmd::feedLines(6); }, "1B 64 06"},
        {"feedLines 07", [] { return cmd::feedLines(7); }, "1B 64 07"},
        {"feedLines 0A", [] { return cmd::feedLines(10); }, "1B 64 0A"},
        {"reverseFeedLines 01", [] { return cmd::reverseFeedLines(0x01); }, "1B 65 01"},
        {"reverseFeedLines 03", [] { return cmd::reverseFeedLines(0x03); }, "1B 65 03"},
        {"reverseFeedLines 09", [] { return cmd::reverseFeedLines(0x09); }, "1B 65 09"},
        {"reverseFeedLines 0C", [] { return cmd::reverseFeedLines(0x0C); }, "1B 65 0C"},
        {"reverseFeedLines 14", [] { return cmd::reverseFeedLines(0x14); }, "1B 65 14"},
        {"partialCut", [] { return cmd::partialCut(); }, "1B 6D"},
        {"feedAndCut", [] { return cmd::feedAndCut(0x40); }, "1D 56 42 40"},
        {"endOfReceipt", [] { return cmd::endOfReceipt(); }, "19"},
        {"escSyn", [] { return cmd::escSyn(0x02); }, "1B 16 02"},
        {"escBel", [] { return cmd::escBel(); }, "1B 07"},
        {"drawerKick 50", [] { return cmd::drawerKick(0x32); }, "1B 70 00 32 32"},
        {"drawerKick 100", [] { return cmd::drawerKick(0x64); }, "1B 70 00 64 64"},

        {"barCodeHeight 40", [] { return cmd::barCodeHeight(0x40); }, "1D 68 40"},
        {"barCodeHeight 65 dots", [] { return cmd::barCodeHeight(65); }, "1D 68 41"},
        {"barCodeHeight 43", [] { return cmd::barCodeHeight(0x43); }, "1D 68 43"},
        {"barCodeWidth 02", [] { return cmd::barCodeWidth(2); }, "1D 77 02"},
        {"barCodeWidth 03", [] { return cmd::barCodeWidth(3); }, "1D 77 03"},
        {"barCodeWidth 04", [] { return cmd::barCodeWidth(4); }, "1D 77 04"},
        {"hri above", [] { return cmd::hriPosition(HriPosition::Above); }, "1D 48 01"},
        {"hri below", [] { return cmd::hriPosition(HriPosition::Below); }, "1D 48 02"},
        {"UPC-A", [] { return cmd::barCodeUpcA("01234567890"); },
         "1D 6B 00 30 31 32 33 34 35 36 37 38 39 30 00"},
        {"EAN-13", [] { return cmd::barCodeEan13("978020137962"); },
         "1D 6B 02 39 37 38 30 32 30 31 33 37 39 36 32 00"},
        {"CODE39", [] { return cmd::barCodeCode39("AB-12"); }, "1D 6B 04 41 42 2D 31 32 00"},
        {"CODE128", [] { return cmd::barCodeCode128("{B12"); }, "1D 6B 49 04 7B 42 31 32"},
        {"CODE128 bytes above 7F", [] { return cmd::barCodeCode128(hex("7B 41 00 FF")); },
         "1D 6B 49 04 7B 41 00 FF"},
        {"symbology 0A", [] { return cmd::barCodeSymbology0A(); }, "1D 6B 0A"},
        {"symbology 0A data", [] { return cmd::barCodeData0A("12345"); }, "31 32 33 34 35 00"},
        {"CODE128 block begin", [] { return cmd::code128Block(true); }, "1D 6B FF 01"},
        {"CODE128 block end", [] { return cmd::code128Block(false); }, "1D 6B FF 00"},

        {"logoSelect 29", [] { return cmd::logoSelect(29); }, "1D 23 1D"},
        {"logoSelect 240", [] { return cmd::logoSelect(240); }, "1D 23 F0"},
        {"printLogo 00", [] { return cmd::printLogo(0); }, "1D 2F 00"},
        {"printLogo 03", [] { return cmd::printLogo(3); }, "1D 2F 03"},
        {"logoDownload", [] { return cmd::logoDownload(0x20, hex("00 FF 1B")); }, "1D 23 20 00 FF 1B"},
        {"logoBitmapDownload", [] { return cmd::logoBitmapDownload(hex("42 4D 00")); },
         "1D 23 1D 1B 42 4D 00"},
        {"defineBitImage 1 x 1", [] { return cmd::defineBitImage(1, 1, hex("00 01 02 03 04 05 06 FF")); },
         "1D 2A 01 01 00 01 02 03 04 05 06 FF"},
        {"bitImage 8-dot", [] { return cmd::bitImage(BitImageMode::SingleDensity8Dot, hex("FF 00 81")); },
         "1B 2A 00 03 00 FF 00 81"},
        {"bitImage 24-dot",
         [] { return cmd::bitImage(BitImageMode::DoubleDensity24Dot, hex("01 02 03 04 05 06")); },
         "1B 2A 21 02 00 01 02 03 04 05 06"},
        {"bitImage 24-dot 300 columns",
         [] { return cmd::bitImage(BitImageMode::DoubleDensity24Dot, repeated(900, '\0')).substr(0, 5); },
         "1B 2A 21 2C 01"},
        {"gsA1", [] { return cmd::gsA1(); }, "1D A1"},
        {"gs99 first", [] { return cmd::gs99(0x01, 0xF2, 0x90, 0x00); }, "1D 99 01 F2 90 00"},
        {"gs99 second", [] { return cmd::gs99(0, 0, 0, 0); }, "1D 99 00 00 00 00"},

        {"printColour 00", [] { return cmd::printColour(0); }, "1B 72 00"},
        {"printColour 01", [] { return cmd::printColour(1); }, "1B 72 01"},
        {"printColour 02", [] { return cmd::printColour(2); }, "1B 72 02"},
        {"gs8C 00 00", [] { return cmd::gs8C(0x00, 0x00); }, "1D 8C 00 00"},
        {"gs8C 03 17", [] { return cmd::gs8C(0x03, 0x17); }, "1D 8C 03 17"},
        {"gs8C 06 17", [] { return cmd::gs8C(0x06, 0x17); }, "1D 8C 06 17"},
        {"gs8D 02 02", [] { return cmd::gs8D(0x02, 0x02); }, "1D 8D 02 02"},
        {"gs8D 00 02", [] { return cmd::gs8D(0x00, 0x02); }, "1D 8D 00 02"},
        {"gs90 first", [] { return cmd::gs90(0x02, 0x0A, 0x02, 0x30, 0x0C, 0x03); },
         "1D 90 02 0A 02 30 0C 03"},
        {"gs90 second", [] { return cmd::gs90(0x05, 0x0C, 0x01, 0x30, 0x0A, 0x03); },
         "1D 90 05 0C 01 30 0A 03"},
        {"gs8B", [] { return cmd::gs8B(0x0D, 0x45, 0x17); }, "1D 8B 0D 45 17"},
        {"paper monochrome", [] { return cmd::paperType(PaperType::Monochrome); }, "1D 81 00 00"},
        {"paper Q-750RB", [] { return cmd::paperType(PaperType::Q750RB); }, "1D 81 01 00"},
        {"paper Q-740BB", [] { return cmd::paperType(PaperType::Q740BB); }, "1D 81 04 00"},
        {"paper Q-740GB", [] { return cmd::paperType(PaperType::Q740GB); }, "1D 81 05 00"},
        {"paper Q-740RB", [] { return cmd::paperType(PaperType::Q740RB); }, "1D 81 05 00"},

        {"disableLegacyLogos", [] { return cmd::disableLegacyLogos(); }, "1F 03 16 00"},
        {"colorization 16 01", [] { return cmd::colorizationSetting(0x16, 0x01, hex("0A 0B")); },
         "1F 03 16 01 0A 0B"},
        {"colorization 16 02", [] { return cmd::colorizationSetting(0x16, 0x02, hex("00 FF")); },
         "1F 03 16 02 00 FF"},
        {"colorization 16 03", [] { return cmd::colorizationSetting(0x16, 0x03, hex("01 02 03")); },
         "1F 03 16 03 01 02 03"},
        {"colorization 16 04", [] { return cmd::colorizationSetting(0x16, 0x04, hex("01 02")); },
         "1F 03 16 04 01 02"},
        {"colorization 17 01", [] { return cmd::colorizationSetting(0x17, 0x01, hex("01 00")); },
         "1F 03 17 01 01 00"},
        {"colorization 17 02", [] { return cmd::colorizationSetting(0x17, 0x02, hex("02 00")); },
         "1F 03 17 02 02 00"},

        {"eraseFlash", [] { return cmd::eraseFlash(); }, "1D 40 31"},
        {"gsQuoteOne", [] { return cmd::gsQuoteOne(); }, "1D 22 31"},

        {"micrRead", [] { return cmd::micrRead(); }, "1B 77 01"},
        {"flipCheck", [] { return cmd::flipCheck(); }, "1B 77 46"},
        {"captureCheckImage", [] { return cmd::captureCheckImage(); }, "1B 77 97 01"},
        {"resendImage 0B", [] { return cmd::resendImage(0x0B); }, "1F 49 0B"},
        {"resendImage 06", [] { return cmd::resendImage(0x06); }, "1F 49 06"},

        {"image channel USB", [] { return cmd::imageChannelSelect(ImageChannel::Usb); }, "1D B1 00 00"},
        {"image channel network", [] { return cmd::imageChannelSelect(ImageChannel::Network); },
         "1D B1 01 00"},
        {"gsB3", [] { return cmd::gsB3(); }, "1D B3 00 07 00"},
        {"scan slip table face", [] { return cmd::startScan(ScanSource::SlipTable, 0x01); },
         "1D B8 01 01 01"},
        {"scan front face", [] { return cmd::startScan(ScanSource::Front, 0x02); }, "1D B8 01 02 02"},
        {"scan either both", [] { return cmd::startScan(ScanSource::Either, 0x00); }, "1D B8 01 03 00"},
        {"gsBA eject", [] { return cmd::gsBA(0x01); }, "1D BA 01"},
        {"gsBA image", [] { return cmd::gsBA(0x02); }, "1D BA 02"},
        {"imageHeight 576", [] { return cmd::imageHeight(576); }, "1F 06 95 40 02"},
        {"imageHeight 500", [] { return cmd::imageHeight(500); }, "1F 06 95 F4 01"},
        {"imageHeight 424", [] { return cmd::imageHeight(424); }, "1F 06 95 A8 01"},
        {"imageHeight typed 300", [] { return cmd::imageHeight(300); }, "1F 06 95 2C 01"},
        {"imageHeight typed 0", [] { return cmd::imageHeight(0); }, "1F 06 95 00 00"},

        {"query 23", [] { return cmd::printerQuery(0x23); }, "1D 49 40 23"},
        {"query 27", [] { return cmd::printerQuery(0x27); }, "1D 49 40 27"},
        {"query 97", [] { return cmd::printerQuery(0x97); }, "1D 49 40 97"},
        {"query A3", [] { return cmd::printerQuery(0xA3); }, "1D 49 40 A3"},
        {"query 83", [] { return cmd::printerQuery(0x83); }, "1D 49 40 83"},
        {"query 87", [] { return cmd::printerQuery(0x87); }, "1D 49 40 87"},
        {"query 8B", [] { return cmd::printerQuery(0x8B); }, "1D 49 40 8B"},
        {"query 8F", [] { return cmd::printerQuery(0x8F); }, "1D 49 40 8F"},
        {"query 93", [] { return cmd::printerQuery(0x93); }, "1D 49 40 93"},
        {"query A7", [] { return cmd::printerQuery(0xA7); }, "1D 49 40 A7"},
        {"query AF", [] { return cmd::printerQuery(0xAF); }, "1D 49 40 AF"},
    };
    // Returns a reference to the function-local static, which stays valid for the rest of the run.
    return table;
}

} // namespace

// The table also records byte forms that are easy to get wrong. drawerKick repeats its pulse
// value, so 0x32 gives 00 32 32. Q740GB and Q740RB produce the same 05 00. usTilde puts 01 before
// its argument, and feedAndCut(0x40) puts a fixed 42 before its argument. The UPC-A, EAN-13 and
// CODE39 rows end with a 00 byte, while CODE128 carries a count byte instead, 04 for four data
// bytes.
TEST(Commands, EveryBuilderGivesTheBytesOfItsCommand)
{
    // Every row is checked even after one fails, because EXPECT is used rather than ASSERT, and
    // the row name labels each failure.
    for (const Row &row : rows()) {
        // Runs the deferred call. A builder that throws here ends this test with a failure
        // reported by the framework.
        const Bytes built = row.build();
        // Bit-image rows follow the same little-endian rule. In 24-dot mode three bytes make one
        // column, so six bytes give 02 00 and 900 bytes give 300 = 0x012C, written 2C 01. In 8-dot
        // mode each byte is one column, so three bytes give 03 00. imageHeight(576) similarly ends
        // with 40 02, because 576 = 0x0240.
        const Bytes expected = hex(row.expected);
        // Comparing hex renderings makes a mismatch print readable bytes, zero bytes included,
        // rather than raw characters.
        EXPECT_EQ(toHex(built), toHex(expected)) << row.name;
        // A separate length check reports a wrong size directly, next to the row name.
        EXPECT_EQ(built.size(), expected.size()) << row.name;
    }
}

// Guards against treating a zero parameter as the end of a string. If a builder, or the joining of
// commands, stopped at a 00 byte, the commands would come out short.
TEST(Commands, ZeroParameterIsAByteNotTheEnd)
{
    // Going by the table, 5 here is the 0.5 s delay; the zero first parameter is the byte under
    // test.
    const Bytes delay = cmd::clampDelay(0x00, 5);
    // ASSERT stops here if the length is wrong, because the indexed reads below need four bytes.
    ASSERT_EQ(delay.size(), 4u);
    // Index 2 is the zero parameter that follows the two command bytes 1B 66. It must be present
    // as a byte, not dropped.
    EXPECT_EQ(delay[2], '\0');
    // Read as unsigned char, so the byte compares as 5 whether plain char is signed or not.
    EXPECT_EQ(static_cast<unsigned char>(delay[3]), 0x05);

    // Joins three commands with + that each carry a zero byte: 1B 63 30 04, 1B 66 00 14 and 1B 4A
    // 00.
    const Bytes station = cmd::selectStation(StationSelect::Slip) + cmd::clampDelay(0, 20) + cmd::feedDots(0);
    // 4 + 4 + 3 = 11 bytes; a join that stopped at the first zero would fall short of this.
    EXPECT_EQ(station.size(), 4u + 4u + 3u);
}

// Builders accept only listed values, not whole numeric ranges. feedDots takes 0x0E and 0x10 but
// refuses 0x0F, and feedLines takes 1 to 7 and 10 but refuses 0 and 8. Fields of fixed byte size
// refuse what they cannot hold.
TEST(Commands, ParametersOutsideTheirValueSetsAreRefused)
{
    // The refused cases fall into several kinds. Some values are missing from a command's set (nak
    // 03, gsDc4 04). Some combinations are wrong: dc4 08 with no second byte or with 1B, and gs99
    // with only its last value changed. Some sizes are too big for a two-byte field (0x10000 for
    // the print area or for 8-dot image columns, 65536 for imageHeight) or for a one-byte count (a
    // 256-byte CODE128). Others are negative numbers, bar-code data with the wrong digit count, a
    // letter, or a 00 byte (the value those commands end with), and image data that does not fill
    // whole columns or units.
    const std::vector<std::pair<const char *, std::function<Bytes()>>> refused = {
        {"realTimeRequest 04", [] { return cmd::realTimeRequest(0x04); }},
        {"justify right digit", [] { return cmd::justify(Justification::Right, ParameterForm::Digit); }},
        {"pageModePrintArea negative", [] { return cmd::pageModePrintArea(-1, 0, 752, 1360); }},
        {"pageModePrintArea 17 bits", [] { return cmd::pageModePrintArea(0, 0, 0x10000, 1360); }},
        {"pageModeDirection 00", [] { return cmd::pageModeDirection(0); }},
        {"clampDelay first 01", [] { return cmd::clampDelay(0x01, 5); }},
        {"clampDelay 3 tenths", [] { return cmd::clampDelay(0x00, 3); }},
        {"gsDc4 04", [] { return cmd::gsDc4(0x04); }},
        {"gsNak 05", [] { return cmd::gsNak(0x05); }},
        {"dc4 08 alone", [] { return cmd::dc4(0x08); }},
        {"dc4 08 1B", [] { return cmd::dc4(0x08, 0x1B); }},
        {"nak 03", [] { return cmd::nak(0x03); }},
        {"syn 01", [] { return cmd::syn(0x01); }},
        {"escDc4 20", [] { return cmd::escDc4(0x20); }},
        {"usTilde 03", [] { return cmd::usTilde(0x03); }},
        {"feedDots 0F", [] { return cmd::feedDots(0x0F); }},
        {"feedDots 256", [] { return cmd::feedDots(256); }},
        {"feedLines 0", [] { return cmd::feedLines(0); }},
        {"feedLines 08", [] { return cmd::feedLines(8); }},
        {"reverseFeedLines 02", [] { return cmd::reverseFeedLines(2); }},
        {"feedAndCut 41", [] { return cmd::feedAndCut(0x41); }},
        {"escSyn 01", [] { return cmd::escSyn(0x01); }},
        {"drawerKick 20", [] { return cmd::drawerKick(0x20); }},
        {"barCodeHeight 42", [] { return cmd::barCodeHeight(0x42); }},
        {"barCodeWidth 05", [] { return cmd::barCodeWidth(5); }},
        {"UPC-A 10 digits", [] { return cmd::barCodeUpcA("0123456789"); }},
        {"UPC-A letter", [] { return cmd::barCodeUpcA("0123456789A"); }},
        {"EAN-13 13 digits", [] { return cmd::barCodeEan13("9780201379624"); }},
        {"CODE39 with 00", [] { return cmd::barCodeCode39(hex("41 00 42")); }},
        {"CODE128 empty", [] { return cmd::barCodeCode128(""); }},
        {"CODE128 256 bytes", [] { return cmd::barCodeCode128(repeated(256, 'A')); }},
        {"data 0A with 00", [] { return cmd::barCodeData0A(hex("31 00")); }},
        {"logoSelect 256", [] { return cmd::logoSelect(256); }},
        {"logoSelect -1", [] { return cmd::logoSelect(-1); }},
        {"printLogo 01", [] { return cmd::printLogo(1); }},
        {"defineBitImage short", [] { return cmd::defineBitImage(1, 2, repeated(15, 'A')); }},
        {"defineBitImage 0 wide", [] { return cmd::defineBitImage(0, 1, ""); }},
        {"bitImage partial column", [] { return cmd::bitImage(BitImageMode::DoubleDensity24Dot, "ab"); }},
        {"bitImage too many columns",
         [] { return cmd::bitImage(BitImageMode::SingleDensity8Dot, repeated(0x10000, 'A')); }},
        {"gs99 mixed", [] { return cmd::gs99(0x01, 0xF2, 0x90, 0x01); }},
        {"printColour 03", [] { return cmd::printColour(3); }},
        {"gs8C 03 16", [] { return cmd::gs8C(0x03, 0x16); }},
        {"gs8D 02 00", [] { return cmd::gs8D(0x02, 0x00); }},
        {"gs90 other", [] { return cmd::gs90(0x02, 0x0A, 0x02, 0x30, 0x0C, 0x04); }},
        {"gs8B other", [] { return cmd::gs8B(0x0D, 0x45, 0x18); }},
        {"colorization group 18", [] { return cmd::colorizationSetting(0x18, 0x01, hex("00 00")); }},
        {"colorization 16 03 two bytes", [] { return cmd::colorizationSetting(0x16, 0x03, hex("00 00")); }},
        {"colorization 16 01 three bytes",
         [] { return cmd::colorizationSetting(0x16, 0x01, hex("00 00 00")); }},
        {"colorization 17 03", [] { return cmd::colorizationSetting(0x17, 0x03, hex("00 00 00")); }},
        {"resendImage 07", [] { return cmd::resendImage(0x07); }},
        {"startScan sides 03", [] { return cmd::startScan(ScanSource::Front, 0x03); }},
        {"gsBA 03", [] { return cmd::gsBA(0x03); }},
        {"imageHeight 65536", [] { return cmd::imageHeight(65536); }},
        {"imageHeight negative", [] { return cmd::imageHeight(-1); }},
        {"query A4", [] { return cmd::printerQuery(0xA4); }},
    };
    // Structured bindings unpack each pair. The name is streamed into the message so that a
    // builder that returns bytes instead of throwing is identified.
    for (const auto &[name, build] : refused)
        EXPECT_THROW(build(), std::invalid_argument) << name;
}
