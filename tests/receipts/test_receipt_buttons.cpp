// The sample buttons of the receipt tab on the main window, on link fakes.
#include "expected_stream.h"
#include "receipt_buttons_rig.h"
#include "receipts/market_buttons.h"
#include "receipts/receipt_buttons.h"
#include "shell/shell_rig.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zel {
namespace {

using testing::receiptButton;

// A shell rig set up as a K360 with the receipt buttons attached; attached keeps the count that
// attachReceiptButtons returned, so each test can check it.
struct ButtonRig : testing::ShellRig
{
    ButtonRig()
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        attached = attachReceiptButtons(window);
    }
    int attached = 0;
};

// Builds the expected stream from a two-line notation: the receipt frame's start file, then the
// button's own document, with MODEL set to K360 and the document's name used as the stream's
// label.
test::ExpectedStream buttonStream(const std::string &document, sim::NotationVariables variables = {})
{
    variables.emplace("MODEL", "K360");
    return test::parseExpectedStream("INCLUDE receipt-frame-start.txt\nINCLUDE " + document + "\n", variables,
                                     ZEL_EXPECTED_DIR, document);
}

// A file of the Logo folder the build puts beside the program.
std::string shippedLogoFile(const std::string &name)
{
    // The whole file is read in binary; if it cannot be opened, a failure is recorded and an empty
    // string is returned.
    std::ifstream file(std::filesystem::path(ZEL_PROGRAM_FOLDER) / "Logo" / name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Reads four bytes at offset as a little-endian number: the byte at offset+3 is shifted in first
// and ends up most significant, so the bytes 2C 01 00 00 give 300; file.at throws if the file is
// too short.
std::uint32_t field32(const std::string &file, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(file.at(offset + i));
    return value;
}

TEST(ReceiptButtons, EachButtonSendsTheFrameAndItsDocument)
{
    const struct
    {
        const char *button;
        const char *document;
    } cases[] = {
        {"CmdRect", "products-sheet.txt"},
        {"CmdRectLogo", "feature-sample-thermal.txt"},
        {"CmdATM", "atm-receipt.txt"},
    };
    // Each case builds a fresh rig, so writes from one button never mix into the next comparison.
    for (const auto &c : cases) {
        ButtonRig rig;
        EXPECT_EQ(rig.attached, 3);
        QPushButton *button = receiptButton(rig.window, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        const test::StreamComparison result =
            test::compareWrites(buttonStream(c.document), rig.serial.writes);
        EXPECT_TRUE(result) << c.button << ": " << result.report;
        // After the click, the busy state must be released and no message must have been shown.
        EXPECT_FALSE(rig.busy.busy()) << c.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << c.button;
    }
}

// Each button is clicked on a K310 with the UK edition both on and off; the UK stream must match
// only when the edition is on, so with it off the button's usual body runs.
TEST(ReceiptButtons, TheUkEditionOnK310RunsTheUkSamplesInTheFrame)
{
    const struct
    {
        const char *button;
        const char *document;
    } cases[] = {
        {"CmdRectLogo", "uk-logo.txt"},
        {"CmdDblRect", "uk-postage-slip.txt"},
    };
    for (const auto &c : cases) {
        for (bool ukEdition : {true, false}) {
            ButtonRig rig;
            // attachMarketButtons adds the buttons that only this edition uses, such as
            // CmdDblRect.
            attachMarketButtons(rig.window);
            // The defs are changed after the buttons were attached, so what is printed depends on
            // the defs at click time.
            rig.defs.bModelK360 = false;
            rig.defs.bModelK310 = true;
            rig.defs.bUkEdition = ukEdition;
            receiptButton(rig.window, c.button)->click();
            const test::StreamComparison result =
                test::compareWrites(buttonStream(c.document), rig.serial.writes);
            EXPECT_EQ(bool(result), ukEdition) << c.button << ": " << result.report;
        }
    }
}

TEST(ReceiptButtons, OnlyProductsShowsTheBusyBoxBeforeItsStartCommands)
{
    const struct
    {
        const char *button;
        bool boxFirst;
    } cases[] = {
        {"CmdRect", true},  {"CmdRectLogo", false}, {"CmdDblRect", false},
        {"CmdLong", false}, {"CmdATM", false},
    };
    for (const auto &c : cases) {
        ButtonRig rig;
        attachMarketButtons(rig.window);
        std::vector<bool> boxAtWrite;
        // Whether the busy box is showing is recorded at each transmit; the first two writes are
        // the start commands, ESC @ and then the station select.
        rig.serial.beforeTransmit = [&](const Bytes &) {
            boxAtWrite.push_back(rig.window.jobs().printMessage().boxShown());
        };
        receiptButton(rig.window, c.button)->click();
        // More than two writes are needed so that index 2, the first write of the body, exists.
        ASSERT_GT(boxAtWrite.size(), 2u) << c.button;
        EXPECT_EQ(rig.serial.writes[0], hex("1B 40")) << c.button;
        EXPECT_EQ(boxAtWrite[0], c.boxFirst) << c.button << " at ESC @";
        EXPECT_EQ(boxAtWrite[1], c.boxFirst) << c.button << " at the station select";
        EXPECT_TRUE(boxAtWrite[2]) << c.button << ": the body runs in the box";
        // The box must be closed again once the job ends.
        EXPECT_FALSE(rig.window.jobs().printMessage().boxShown()) << c.button;
    }
}

TEST(ReceiptButtons, TheUkSamplesPrintWithTheFilesShippedInTheLogoFolder)
{
    ButtonRig rig;
    attachMarketButtons(rig.window);
    // Pointing the logos at the build's program folder lets the samples find the files in its Logo
    // folder.
    rig.window.logos().setProgramFolder(ZEL_PROGRAM_FOLDER);
    rig.defs.bModelK360 = false;
    rig.defs.bModelK310 = true;
    rig.defs.bUkEdition = true;

    // "UK Setup" stores both logo files.
    receiptButton(rig.window, "CmdRect")->click();
    // The expected stream puts the raw contents of each shipped logo file in place of BKQLOGO and
    // QLQLTLOGO.
    const test::StreamComparison logos = test::compareWrites(
        buttonStream("uk-logo-download.txt", {{"BKQLOGO", shippedLogoFile("BKQLogo.lgo")},
                                              {"QLQLTLOGO", shippedLogoFile("QLQLTLogo.lgo")}}),
        rig.serial.writes);
    EXPECT_TRUE(logos) << logos.report;
    EXPECT_TRUE(rig.prompter.shown.empty()) << rig.prompter.shown.front().title;

    // "UK Slip Demo" ends with the holder's picture in bit-image bands.
    rig.serial.writes.clear();
    receiptButton(rig.window, "CmdLong")->click();
    EXPECT_TRUE(rig.prompter.shown.empty()) << rig.prompter.shown.front().text;
    const std::string picture = shippedLogoFile("QuarneMonoSmall.b2a");
    // In the picture's BMP header, offset 18 holds the width and offset 22 the height.
    const std::uint32_t width = field32(picture, 18);
    const std::uint32_t height = field32(picture, 22);
    ASSERT_LE(width, 648u);
    // The bands are all the writes after the one that carries "DATE OF BIRTH", except the last
    // one.
    const auto birthDate =
        std::find_if(rig.serial.writes.begin(), rig.serial.writes.end(),
                     [](const Bytes &write) { return write.find("DATE OF BIRTH") != Bytes::npos; });
    ASSERT_NE(birthDate, rig.serial.writes.end());
    const std::vector<Bytes> bands(birthDate + 1, rig.serial.writes.end() - 1);
    // Eight rows make one band, and a partial band counts as a whole one: a height of 17 gives
    // (17+7)/8 = 3 bands.
    EXPECT_EQ(bands.size(), (height + 7) / 8);
    for (const Bytes &band : bands) {
        // Each band starts with three command bytes and the width as a low byte and then a high
        // byte (300 gives 2C 01), then one byte per column, then a three-byte tail: 5 + width + 3
        // bytes in all.
        EXPECT_EQ(band.substr(0, 5), hex("1B 2A 00") + byte(width % 256) + byte(width / 256));
        EXPECT_EQ(band.size(), 5 + width + 3);
        EXPECT_EQ(band.substr(band.size() - 3), hex("1B 4A 10"));
    }
    EXPECT_EQ(rig.serial.writes.back(), hex("0C 1B 63 30 01"));
}

TEST(ReceiptButtons, DoNothingWhileAnotherJobRuns)
{
    ButtonRig rig;
    // PrtMsgStart stands in for another job holding the box, so each click below must be refused
    // without writing anything.
    rig.window.jobs().PrtMsgStart();
    for (const char *name : {"CmdRect", "CmdRectLogo", "CmdATM"}) {
        QPushButton *button = receiptButton(rig.window, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.window.jobs().busy());
    // The other job ends, which releases the busy state the test took.
    rig.window.jobs().PrtMsgEnd();
}

TEST(ReceiptButtons, LinkFailureShowsOneMessageAndLeavesTheWindowReady)
{
    ButtonRig rig;
    int writes = 0;
    // The 12th transmit sets failTransmit, so the ATM receipt breaks partway through its writes.
    rig.serial.beforeTransmit = [&](const Bytes &) {
        if (++writes == 12)
            rig.serial.failTransmit = true;
    };
    // One Ok is queued for the single message the failure is expected to show.
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    receiptButton(rig.window, "CmdATM")->click();
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());

    // After the fake link is restored, a second click must print the whole ATM receipt, which
    // shows that the failure left nothing busy or half open.
    rig.serial.failTransmit = false;
    rig.serial.beforeTransmit = nullptr;
    rig.serial.writes.clear();
    receiptButton(rig.window, "CmdATM")->click();
    EXPECT_TRUE(test::compareWrites(buttonStream("atm-receipt.txt"), rig.serial.writes));
}

} // namespace
} // namespace zel
