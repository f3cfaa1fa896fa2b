// The scan sequence without a window, on recording transports in virtual
// time: its pause, its waits, its purges, its reads of the status reply,
// its MICR text and the buttons it gives back.
#include "bmp_builder.h"
#include "imaging/scan_sequence.h"
#include "recording_scan_view.h"
#include "scan_replies.h"
#include "support/link_rig.h"
#include "tiff_builder.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using namespace std::chrono_literals;
using testing::RecordingScanView;
using testing::usbStatusReply;
using zel::testing::FakeTransport;
using zel::testing::LinkRig;
using Lines = std::vector<std::string>;
using Writes = std::vector<Bytes>;
using End = ScanSequence::End;

// The MICR text the face page carries; view.micr is compared with it.
const std::string micrLine = "A021000021A 12345678C 0101";
const Bytes startScanSlipFace = hex("1D B8 01 01 01");
// The three writes that clear the printer; in a failed scan they follow the scan commands.
const Writes clearingBytes{hex("10 05 02"), hex("10 05 03"), hex("10 05 06")};

// A check of two 8 x 4 sides, the MICR line with the face.
Bytes smallCheck(bool withMicr = true)
{
    // Without MICR the face page carries no text, so the view's MICR is expected to be empty.
    testing::TiffPage face{8, 4, testing::patternPixels(8, 4, 1), {}, {}};
    if (withMicr)
        face.micr = micrLine;
    return testing::TiffBuilder().page(face).page({8, 4, testing::patternPixels(8, 4, 2), {}, {}}).build();
}

Writes plus(Writes first, const Writes &more)
{
    // first is taken by value, so the copy is appended to and returned and the caller's vector is
    // left as it was.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The purges and writes of the link, in order.
Lines purgesAndWrites(const FakeTransport &transport)
{
    Lines order;
    // Only purges and transmits are kept, so order checks ignore reads and every other call.
    for (const std::string &call : transport.calls)
        if (call == "PurgeInComm" || call == "PurgeOutComm" || call == "Transmit")
            order.push_back(call);
    return order;
}

class ScanSequenceInVirtualTime : public ::testing::Test
{
protected:
    explicit ScanSequenceInVirtualTime(CommMode mode) : rig(mode)
    {
        // The USB fake reads by ExactOrNothing; freshTransport makes the same choice again
        // whenever it replaces a fake.
        rig.usb.readRule = FakeTransport::ReadRule::ExactOrNothing;
    }
    ImageFolder images() const { return ImageFolder(temporary.path() / "data"); }
    End scan(ScanSource source = ScanSource::SlipTable, ScanSides sides = ScanSides::Face)
    {
        return sequence.run(source, sides);
    }
    // A printer that has not answered anything yet.
    void freshTransport(FakeTransport &transport)
    {
        // A new fake on the rig's clock drops earlier answers, writes and calls, so each pass
        // starts with a printer that has answered nothing; the read rule is set again by whether
        // the reference is the USB fake.
        transport = FakeTransport(&rig.clock);
        transport.readRule = &transport == &rig.usb ? FakeTransport::ReadRule::ExactOrNothing
                                                    : FakeTransport::ReadRule::AtMost;
    }

    zel::test::TempFolder temporary;
    // Members are initialized in declaration order, so temporary and rig must come before view and
    // sequence, whose initializers use rig.clock and images().
    LinkRig rig;
    RecordingScanView view{&rig.clock};
    // Image server port 0 makes the server take a free port as it starts listening.
    ScanSequence sequence{ScanSetup{rig.link, images(), &rig.clock, ImageServerLimits{0}}, view};
};

class ScanSequenceOverUsb : public ScanSequenceInVirtualTime
{
protected:
    ScanSequenceOverUsb() : ScanSequenceInVirtualTime(CommMode::Usb) {}
};

class ScanSequenceOverEthernet : public ScanSequenceInVirtualTime
{
protected:
    ScanSequenceOverEthernet() : ScanSequenceInVirtualTime(CommMode::Ethernet) {}
};

TEST_F(ScanSequenceOverUsb, ShowsTheCheckThenPausesThreeSecondsBeforeTheButtonsComeBack)
{
    const Bytes check = smallCheck();
    // On USB the status reply and the whole image arrive together, 200 ms of virtual time after
    // the start command.
    rig.usb.answer(startScanSlipFace, usbStatusReply(std::uint32_t(check.size())) + check, 200ms);
    EXPECT_EQ(scan(), End::Displayed);

    EXPECT_EQ(rig.usb.writes, (Writes{hex("1D B1 00 00"), hex("1D B3 00 07 00"), startScanSlipFace}));
    EXPECT_EQ(view.lines(),
              (Lines{"Scanning...", "Command Status: 0", "Image Size =  " + std::to_string(check.size()),
                     "Image Display Complete"}));
    EXPECT_EQ(view.shown.lSideCount, 2);
    EXPECT_EQ(view.shown.lSideIndex, 1);
    EXPECT_EQ(view.shown.sImageFile, "temp 1.bmp");
    EXPECT_EQ(view.micr, micrLine);
    // The scan button comes back exactly 3000 ms of virtual time after the last status line.
    EXPECT_EQ(view.when("scan enabled") - view.when("Image Display Complete"), 3000ms);
    EXPECT_TRUE(view.scanEnabled);
    EXPECT_EQ(view.mainButtonEnabled, 1);
}

TEST_F(ScanSequenceOverUsb, Mode1HasNoImageChannelAndLeavesTheMainButtonAlone)
{
    // In mode 1 the scan ends as Displayed with nothing written to the serial line and the main
    // button not enabled.
    rig.iCommMode = CommMode::SerialOnly;
    EXPECT_EQ(scan(), End::Displayed);
    EXPECT_EQ(view.lines(), (Lines{"Scanning...", "No image channel in comm mode 1"}));
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(view.scanEnabled);
    EXPECT_EQ(view.mainButtonEnabled, 0);
}

TEST_F(ScanSequenceOverUsb, EachArrivingPieceOfTheImageGivesTheFullIdleTimeAgain)
{
    const Bytes check = smallCheck();
    const std::size_t third = check.size() / 3;
    // Thirds arrive at 0, 20 and 40 s; an idle timer started only once would run out at 30 s,
    // before the last third, so Displayed shows it restarts with each piece.
    rig.usb.answer(startScanSlipFace, usbStatusReply(std::uint32_t(check.size())) + check.substr(0, third));
    rig.clock.after(20s, [&] { rig.usb.receive(check.substr(third, third)); });
    rig.clock.after(40s, [&] { rig.usb.receive(check.substr(2 * third)); });
    EXPECT_EQ(scan(), End::Displayed);
    EXPECT_EQ(view.lines().back(), "Image Display Complete");
    EXPECT_EQ(view.shown.lSideCount, 2);
}

TEST_F(ScanSequenceOverUsb, AnImageThatStopsComingEndsThirtySecondsAfterItsLastByte)
{
    const Bytes check = smallCheck();
    // Ten bytes come at once and ten more at 20 s, then nothing, so the 30 s idle time ends
    // between 50 and 51 s.
    rig.usb.answer(startScanSlipFace, usbStatusReply(std::uint32_t(check.size())) + check.substr(0, 10));
    rig.clock.after(20s, [&] { rig.usb.receive(check.substr(10, 10)); });
    EXPECT_EQ(scan(), End::Failed);
    EXPECT_EQ(view.lines(),
              (Lines{"Scanning...", "Command Status: 0", "Image Size =  " + std::to_string(check.size()),
                     "Image Transfer Time-out", "Clearing Printer"}));
    EXPECT_GE(view.when("Image Transfer Time-out"), 50s);
    EXPECT_LT(view.when("Image Transfer Time-out"), 51s);
    EXPECT_EQ(rig.usb.writes,
              plus({hex("1D B1 00 00"), hex("1D B3 00 07 00"), startScanSlipFace}, clearingBytes));
}

TEST_F(ScanSequenceOverUsb, MicrTextOnlyForTheFaceOfASlipTableCheck)
{
    struct Case
    {
        ScanSource source;
        ScanSides sides;
        const char *start;
        bool withMicr;
        std::string shown;
    };
    // MICR text is expected only from the slip table with Face or Both and a face page that
    // carries it; the view's MICR is set to stale text each pass, so an empty expected value shows
    // the scan overwrote it.
    const Case cases[] = {
        {ScanSource::SlipTable, ScanSides::Face, "1D B8 01 01 01", true, micrLine},
        {ScanSource::SlipTable, ScanSides::Both, "1D B8 01 01 00", true, micrLine},
        {ScanSource::SlipTable, ScanSides::Back, "1D B8 01 01 02", true, ""},
        {ScanSource::Front, ScanSides::Face, "1D B8 01 02 02", true, ""},
        {ScanSource::Front, ScanSides::Both, "1D B8 01 02 00", true, ""},
        {ScanSource::Front, ScanSides::Back, "1D B8 01 02 01", true, ""},
        {ScanSource::SlipTable, ScanSides::Face, "1D B8 01 01 01", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.withMicr ? "" : " without MICR"));
        freshTransport(rig.usb);
        view.micr = "text of an earlier check";
        const Bytes check = smallCheck(c.withMicr);
        const Bytes reply = usbStatusReply(std::uint32_t(check.size()));
        // From the slip table the image follows the status reply in one answer; from the front it
        // comes only in answer to the image request.
        if (c.source == ScanSource::SlipTable) {
            rig.usb.answer(hex(c.start), reply + check);
        } else {
            rig.usb.answer(hex(c.start), reply);
            rig.usb.answer(hex("1D BA 02"), check);
        }
        EXPECT_EQ(scan(c.source, c.sides), End::Displayed);
        EXPECT_EQ(view.micr, c.shown);
        // The other-side button is enabled only when both sides were scanned.
        EXPECT_EQ(view.otherSideEnabled, c.sides == ScanSides::Both);
    }
}

TEST_F(ScanSequenceOverEthernet, AFailedScanLeavesNoReplyBytesForTheNextJob)
{
    struct Case
    {
        const char *reply;
        const char *reason;
    };
    // Three bytes of a five-byte reply give a time-out, and a full reply with status 1F the
    // invalid-status line; either way the fake must hold no unread byte afterwards.
    for (const Case &c :
         {Case{"00 00 00", "Time-out Error"}, Case{"00 00 00 1F AB", "Invalid Status Error 1F"}}) {
        SCOPED_TRACE(c.reply);
        freshTransport(rig.tcp);
        rig.tcp.answer(startScanSlipFace, hex(c.reply), 300ms);
        EXPECT_EQ(scan(), End::Failed);
        EXPECT_EQ(view.lines().back(), "Clearing Printer");
        EXPECT_EQ(view.lines()[view.lines().size() - 2], c.reason);
        EXPECT_EQ(rig.tcp.waiting(), 0u);
        EXPECT_EQ(rig.tcp.writes,
                  plus({hex("1D B1 01 00"), hex("1D B3 00 07 00"), startScanSlipFace}, clearingBytes));
        // What the scan commands left unsent goes before the printer is cleared.
        EXPECT_EQ(purgesAndWrites(rig.tcp),
                  (Lines{"PurgeInComm", "PurgeOutComm", "Transmit", "Transmit", "Transmit", "PurgeOutComm",
                         "Transmit", "Transmit", "PurgeInComm", "Transmit"}));
    }
}

TEST_F(ScanSequenceOverEthernet, BothBuffersArePurgedBeforeTheScanCommands)
{
    scan();
    Lines order = purgesAndWrites(rig.tcp);
    // No answer was set up, so how this scan ends is not checked; only the first five purges and
    // writes are compared.
    order.resize(std::min<std::size_t>(order.size(), 5));
    EXPECT_EQ(order, (Lines{"PurgeInComm", "PurgeOutComm", "Transmit", "Transmit", "Transmit"}));
}

TEST_F(ScanSequenceOverEthernet, ModesTwoAndThreeLeaveTheFifthReplyByteUnread)
{
    for (CommMode mode : {CommMode::Ethernet, CommMode::SerialWithEthernet}) {
        SCOPED_TRACE(int(mode));
        rig.iCommMode = mode;
        // current() gives the fake of the mode just set, so each pass resets and answers on that
        // transport.
        FakeTransport &link = rig.current();
        freshTransport(link);
        link.answer(hex("1D B8 01 02 02"), hex("00 00 00 03 AB"), 100ms);
        std::optional<std::size_t> waitingAtImageRequest;
        // When the image request is sent exactly one byte is still waiting, the AB at the end of
        // the reply, so these modes read only four reply bytes.
        link.beforeTransmit = [&](const Bytes &data) {
            if (data == hex("1D BA 02"))
                waitingAtImageRequest = link.waiting();
        };
        scan(ScanSource::Front, ScanSides::Face);
        EXPECT_EQ(waitingAtImageRequest, 1u);
        ASSERT_GE(view.lines().size(), 3u);
        EXPECT_EQ(view.lines()[2], "Command Status: 3");
        // Status 3 counts as success, so the image is requested; with no image size in these modes
        // the next line is the transfer time-out.
        EXPECT_EQ(view.lines()[3], "Image Transfer Time-out") << "no image size in these modes";
    }
}

TEST_F(ScanSequenceOverEthernet, ImagePortInUseStopsTheScanWithTheErrorHandlersLines)
{
    // The holder keeps a free port listening, so an image server told to use that port cannot
    // listen on it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    ScanSequence blocked{ScanSetup{rig.link, images(), &rig.clock, ImageServerLimits{holder.serverPort()}},
                         view};
    EXPECT_EQ(blocked.run(ScanSource::SlipTable, ScanSides::Face), End::Error);
    ASSERT_EQ(view.lines().size(), 4u);
    EXPECT_EQ(view.lines()[0], "Scanning...");
    EXPECT_EQ(view.lines()[1], "Internal Error");
    EXPECT_EQ(view.lines()[2], "Scan/Display In fServer");
    // The fourth line must begin with the error code; nothing is written to the printer, both
    // buttons come back and the image server ends closed.
    EXPECT_EQ(view.lines()[3].rfind("Error:  10048, ", 0), 0u) << view.lines()[3];
    EXPECT_TRUE(rig.tcp.writes.empty());
    EXPECT_TRUE(view.scanEnabled);
    EXPECT_EQ(view.mainButtonEnabled, 1);
    EXPECT_EQ(blocked.imageServer().state(), ImageServer::State::Closed);
}

} // namespace
} // namespace zel::imaging
